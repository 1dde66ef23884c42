/*
 * Builds the sample screen from four pieces of per-view state: the chosen document, whether
 * scanning is on, the typed name and whether the help alert shows. Each document row's button
 * writes its title into the shared choice, and the row whose title matches draws tinted with a
 * "Selected" label. The scan button stays disabled until a document is chosen and toggles scanning
 * inside an animation. Scanning shows a turning ring and a caption that scale in and out.
 */
#include "SampleScreen.h"

#include <limits>
#include <string>
#include <vector>

#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace QuelloraHost {

using namespace Quellora::platform::ui;

namespace {
// As a maximum width, it lets the title stretch across the stack so leading alignment sets it at
// the left edge.
constexpr double infinity = std::numeric_limits<double>::infinity();

View documentRow(const std::string& title, bool selected, StateHandle<std::string> choice) {
  // The handle and title are captured by value, so each row's button sets the choice to its own
  // title.
  return Button(HStack({Text::verbatim(title), Spacer(), If(selected, Text::verbatim("Selected").foregroundColor(Color::gray()))})
                    .padding(12)
                    .background(RoundedRectangle(10).fill(selected ? Color::rgb(0.9, 0.95, 1) : Color::rgb(0.96, 0.96, 0.97))),
                [choice, title] { choice.set(title); });
}

// A ring that turns for as long as it is shown.
struct Ring {
  View body(Ctx& ctx) const {
    // Starts false and turns true on appear; that change takes the rotation from 0 to 360 under an
    // animation repeated forever, keyed on `turning`.
    auto turning = ctx.state<bool>("turning", false);
    return ZStack({Circle().stroke(Color::gray().opacity(0.25), {.lineWidth = 8}),
                   Circle()
                       .trim(0, 0.7)
                       .stroke(Color::blue(), {.lineWidth = 8, .lineCap = LineCap::round})
                       .rotationEffect(turning.get() ? 360 : 0)
                       .animation(Animation::linear(1).repeatForever(false), turning.get())})
        .frame({.width = 80, .height = 80})
        .onAppear([turning] { turning.set(true); });
  }
};
}  // namespace

View SampleScreen::body(Ctx& ctx) const {
  auto choice = ctx.state<std::string>("document", "");
  auto scanning = ctx.state<bool>("scanning", false);
  auto name = ctx.state<std::string>("name", "");
  auto help = ctx.state<bool>("help", false);
  std::vector<std::pair<std::string, View>> rows;
  // Titles double as the values stored in `choice`, so the equality test marks exactly the chosen
  // row.
  for (const std::string title : {"Passport", "Driver licence", "ID card"}) {
    rows.emplace_back(title, documentRow(title, choice.get() == title, choice));
  }
  // The choice starts as "", so nothing is ready until a row is tapped.
  const bool ready = !choice.get().empty();
  View content =
      VStack({.spacing = 12},
             {Text::verbatim("Choose a document").font(Font::textStyle(TextStyle::title2)).frame(
                  FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()}),
              ForEach(std::move(rows)), TextField("Name on the document", name.binding()).padding(12).background(
                                            RoundedRectangle(10).strokeBorder(Color::gray().opacity(0.5))),
              Spacer(),
              If(scanning.get(), VStack({View(Ring{}), Text::verbatim("Scanning " + choice.get())})
                                     .transition(Transition::scale)),
              Spacer(),
              Button(Text::verbatim(scanning.get() ? "Stop" : "Scan").font(Font::textStyle(TextStyle::headline)),
                     [scanning] { withAnimation(Animation::easeInOut(0.5), [scanning] { scanning.set(!scanning.get()); }); })
                  .disabled(!ready)})
          .padding(20);
  // Help sets `help` to true to show the alert; the alert's binding to the same state lets its
  // cancel button close it.
  return NavigationStack(content.navigationTitle("Quellora")
                             .toolbar({{ToolbarItem::Placement::trailing, Button("Help", [help] { help.set(true); })}})
                             .alert("Scanning", help.binding(), {{"OK", AlertButton::Role::cancel}},
                                    "Choose a document, then scan it."));
}

}  // namespace QuelloraHost
