/*
 * Checks controls and chrome drawn by ScreenHost: text fields with focus set by a lifetime-bound
 * timer and by taps or typing, timers and queued task results cancelled with their view, alerts
 * from a binding or queued by the host, and navigation bars. View structs write their StateHandles
 * out through pointers so the test can read and set state, while host.find, tap, type, pixel and
 * dump inspect the result. The navigation cases fix concrete geometry: a 393 × 852 screen, a
 * 59-point top safe area, a 44-point bar and a 96-point band under large titles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;
using namespace Quellora::platform::ui;

namespace {
// Gives each test its own TestServices, which back the host's clock, timers and main queue.
class Controls : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};

// Two fields; the first asks for focus half a second after it appears.
struct Form {
  // Receives the name field's state handle on every build so the test can read what was typed.
  std::optional<StateHandle<std::string>>* name;
  View body(Ctx& ctx) const {
    auto nameText = ctx.state<std::string>("name", "");
    auto cityText = ctx.state<std::string>("city", "");
    // Separate focus states per field; setting one true moves the host's focus to that field.
    auto nameFocus = ctx.focusState("name");
    auto cityFocus = ctx.focusState("city");
    *name = nameText;
    // Timer::after is given this token so the timer does not fire once the view is gone.
    const CancelToken lifetime = ctx.lifetime();
    return VStack({TextField("Name", nameText.binding()).focused(nameFocus.binding()).testId("name"),
                   TextField("City", cityText.binding()).focused(cityFocus.binding()).testId("city")})
        .onAppear([nameFocus, lifetime] { Timer::after(0.5, [nameFocus] { nameFocus.set(true); }, lifetime); });
  }
};
}  // namespace

TEST_F(Controls, FocusSetByATimerAndTyping) {
  std::optional<StateHandle<std::string>> name;
  ScreenHost host(Form{&name});
  const NodeRef field = host.find(byId("name")).one();
  EXPECT_EQ(field.frame().size.width, host.screen().size.width);  // full width
  EXPECT_EQ(host.find(byText("Name")).count(), 1u);                // the placeholder while empty
  // 0.4 s is short of the 0.5 s timer, so no focus yet; the next 0.1 s reaches it exactly.
  host.advance(0.4);
  EXPECT_FALSE(host.focused());
  host.advance(0.1);
  ASSERT_TRUE(host.focused());
  EXPECT_EQ(host.focused()->testId(), "name");

  // Each call appends to the field's text and reports whether it reached a field; the two calls
  // join into the full name.
  EXPECT_TRUE(host.type(host.find(byId("name")).one(), "Ada "));
  EXPECT_TRUE(host.type(host.find(byId("name")).one(), "Lovelace"));
  EXPECT_EQ(name->get(), "Ada Lovelace");
  EXPECT_EQ(host.find(byText("Ada Lovelace")).count(), 1u);
  // The placeholder is no longer found once the field has text.
  EXPECT_EQ(host.find(byText("Name")).count(), 0u);

  // A tap on the other field moves the focus there.
  EXPECT_TRUE(host.tap(host.find(byId("city")).one()).handled);
  EXPECT_EQ(host.focused()->testId(), "city");
  // Typing reaches a field through its own text too, and takes the focus back.
  EXPECT_TRUE(host.type(host.find(byText("Ada Lovelace")).one(), "x"));
  EXPECT_EQ(name->get(), "Ada Lovelacex");
  EXPECT_EQ(host.focused()->testId(), "name");
  EXPECT_FALSE(host.type(host.root(), "y"));  // two fields: ambiguous
}

// Both the child's timer and its task's main-queue result are guarded by the child's lifetime, so
// removing the child before either arrives must run neither.
TEST_F(Controls, TimersAndTaskResultsOfAGoneViewRunNothing) {
  int fired = 0, results = 0;
  std::optional<StateHandle<bool>> shown;
  struct Child {
    int* fired;
    int* results;
    View body(Ctx& ctx) const {
      // Captured by both closures; guard wraps the result so it does nothing once this lifetime
      // has ended.
      const CancelToken lifetime = ctx.lifetime();
      return Text::verbatim("child")
          .onAppear([f = fired, lifetime] { Timer::after(1.0, [f] { ++*f; }, lifetime); })
          .task([r = results, lifetime](CancelToken) {
            // The result returns to the main queue; the view is gone by then.
            Services::current().mainQueue()->async(lifetime.guard([r] { ++*r; }));
          });
    }
  };
  struct Parent {
    int* fired;
    int* results;
    std::optional<StateHandle<bool>>* shown;
    View body(Ctx& ctx) const {
      auto on = ctx.state<bool>("on", true);
      *shown = on;
      return VStack({If(on.get(), Child{fired, results})});
    }
  };
  ScreenHost host(Parent{&fired, &results, &shown});
  shown->set(false);  // gone before the task's result and the timer arrive
  // Rebuilds with the child removed before any time passes, ending its lifetime before the timer
  // or result is due.
  host.update();
  host.advance(2);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(results, 0);

  shown->set(true);  // a new identity with its own lifetime
  host.advance(2);
  // Within 2 s the new child's 1 s timer fires and its task result runs, once each.
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(results, 1);
}

// An alert bound to a bool: each button runs its action and sets the binding back to false; while
// shown, it blocks taps on the screen behind.
TEST_F(Controls, AlertButtonsClearTheirBinding) {
  std::vector<std::string> ran;
  std::optional<StateHandle<bool>> presented;
  struct Screen {
    std::vector<std::string>* ran;
    std::optional<StateHandle<bool>>* presented;
    View body(Ctx& ctx) const {
      auto showing = ctx.state<bool>("alert", false);
      *presented = showing;
      // A copy of the pointer, so the button closures capture the test's vector and not the
      // struct.
      auto log = ran;
      return VStack({Button("Delete", [showing] { showing.set(true); }).testId("delete"),
                     Button("Behind", [log] { log->push_back("behind"); }).testId("behind")})
          .alert("Delete the scan?", showing.binding(),
                 {{"Cancel", AlertButton::Role::cancel, [log] { log->push_back("cancel"); }},
                  {"Delete", AlertButton::Role::destructive, [log] { log->push_back("delete"); }}},
                 "It cannot be restored.");
    }
  };
  ScreenHost host(Screen{&ran, &presented});
  EXPECT_FALSE(host.alert());
  host.tap(host.find(byId("delete")).one());
  ASSERT_TRUE(host.alert());
  EXPECT_EQ(host.find(byText("It cannot be restored.")).count(), 1u);
  // The alert is modal: the button behind it is covered.
  EXPECT_FALSE(host.tap(host.find(byId("behind")).one()).handled);
  EXPECT_TRUE(host.tap(host.find(byText("Cancel").within(*host.alert())).one()).handled);
  EXPECT_FALSE(presented->get());
  EXPECT_FALSE(host.alert());
  EXPECT_EQ(ran, std::vector<std::string>{"cancel"});
  // A tap's target stays readable with its ancestors after the update replaced the tree.
  const TapResult again = host.tap(host.find(byId("delete")).one());
  ASSERT_TRUE(again.target);
  EXPECT_EQ(again.target->parent()->kind(), "VStack");
  EXPECT_GT(again.target->drawnBounds().size.width, 0);
  host.tap(host.find(byText("Cancel").within(*host.alert())).one());
  // Drops the second "cancel" logged just above, so the next check sees only the first cancel and
  // the delete.
  ran.pop_back();

  host.tap(host.find(byId("delete")).one());
  // within limits the search to the alert, since the screen's own button also reads "Delete".
  host.tap(host.find(byText("Delete").within(*host.alert())).one());
  EXPECT_FALSE(presented->get());
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "delete"}));
  // The screen's own Delete button keeps a blue label.
  EXPECT_EQ(host.find(byText("Delete").within(host.find(byId("delete")).one())).one().foreground(), Color::blue());

  // The host's own alerts queue up; each is dismissed by its buttons.
  int acknowledged = 0;
  // Host-presented alerts queue: only the first is shown until it is dismissed.
  host.presentAlert("First", "", {{"Ok", AlertButton::Role::standard, [&] { ++acknowledged; }}});
  host.presentAlert("Second", "", {});
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("First")).count(), 1u);
  EXPECT_EQ(host.find(byText("Second")).count(), 0u);
  host.tap(host.find(byText("Ok")).one());
  EXPECT_EQ(acknowledged, 1);
  // The second alert was given no buttons, so it carries a default "OK" button that dismisses it.
  host.tap(host.find(byText("OK")).one());  // the default button
  EXPECT_FALSE(host.alert());
}

// An alert attached inside a GeometryReader's content must be presented once, even though the
// reader builds that content more than once.
TEST_F(Controls, AnAlertPresentedInsideAGeometryReaderIsShown) {
  std::optional<StateHandle<bool>> presented;
  int settings = 0;
  struct Screen {
    std::optional<StateHandle<bool>>* presented;
    int* settings;
    View body(Ctx& ctx) const {
      auto showing = ctx.state<bool>("alert", false);
      *presented = showing;
      auto opened = settings;
      // Laid out again under the safe area: the reader builds its content twice.
      return GeometryReader([showing, opened](const GeometryProxy&) {
               return VStack({Button("Scan", [showing] { showing.set(true); }).testId("scan"),
                              Button("Behind", [] {}).testId("behind")})
                   .alert("Camera Access Needed", showing.binding(),
                          {{"Settings", AlertButton::Role::standard, [opened] { ++*opened; }},
                           {"Cancel", AlertButton::Role::cancel}});
             })
          .ignoresSafeArea();
    }
  };
  ScreenHost host(Screen{&presented, &settings});
  EXPECT_FALSE(host.alert());
  // Red channel of a screen pixel before the alert, to compare with the dimmed one.
  const double before = host.pixel(5, 400).r;
  host.tap(host.find(byId("scan")).one());
  ASSERT_TRUE(host.alert()) << host.dump();
  // Counting Alert nodes shows the repeated content builds did not present two alerts.
  EXPECT_EQ(host.find(byKind("Alert")).count(), 1u) << "presented once";
  EXPECT_EQ(host.find(byText("Camera Access Needed")).count(), 1u);
  EXPECT_LT(host.pixel(5, 400).r, before - 0.1) << "the backdrop dims the screen";
  EXPECT_FALSE(host.tap(host.find(byId("behind")).one()).handled) << "modal over the reader's content";
  EXPECT_TRUE(host.tap(host.find(byText("Settings").within(*host.alert())).one()).handled);
  EXPECT_EQ(settings, 1);
  EXPECT_FALSE(presented->get());
  EXPECT_FALSE(host.alert());
}

// The bar appears only when there is a title or a toolbar item, and then pushes the content down
// by its 44-point height.
TEST_F(Controls, NavigationBarShowsForATitleOrToolbarItem) {
  int taps = 0;
  // Builds one page; the back button is hidden and the title inline, so neither adds a bar by
  // itself.
  auto page = [&](bool titled, bool item) {
    View content = View(Color::red()).testId("content");
    if (titled) content = content.navigationTitle("Scan");
    if (item) content = content.toolbar({{ToolbarItem::Placement::trailing, Button("Done", [&] { ++taps; }).testId("done")}});
    return NavigationStack(content.navigationBarBackButtonHidden().navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle));
  };
  // Top safe-area inset of the screen, where content starts when there is no bar.
  const double top = 59;
  struct Case {
    bool titled;
    bool item;
    double contentTop;
  };
  for (const Case& c : {Case{false, false, top}, Case{true, false, top + 44}, Case{false, true, top + 44},
                        Case{true, true, top + 44}}) {
    ScreenHost host(page(c.titled, c.item));
    SCOPED_TRACE(host.dump());
    EXPECT_EQ(host.find(byId("content")).one().frame().origin.y, c.contentTop);
    EXPECT_EQ(host.find(byKind("NavigationBar")).count(), c.contentTop > top ? 1u : 0u);
    if (c.titled) {
      EXPECT_EQ(host.find(byText("Scan")).one().font()->face, "Lato Semibold");
    }
    if (c.item) {
      const NodeRef done = host.find(byId("done")).one();
      EXPECT_GT(done.frame().origin.x, host.screen().size.width / 2);  // trailing
      EXPECT_TRUE(host.tap(done).handled);
    }
  }
  // Two of the four cases have a Done button, and each is tapped once.
  EXPECT_EQ(taps, 2);
  // A hidden bar takes no space; the innermost request wins.
  ScreenHost hidden(NavigationStack(View(Color::red()).testId("content").navigationTitle("Scan").navigationBarHidden()));
  EXPECT_EQ(hidden.find(byKind("NavigationBar")).count(), 0u);
  EXPECT_EQ(hidden.find(byId("content")).one().frame().origin.y, top);
  // The hide request with false sits nearer the content than the plain hide, and it wins, so the
  // bar shows.
  ScreenHost shownAgain(NavigationStack(View(Color::red()).navigationTitle("Scan").navigationBarHidden(false).navigationBarHidden()));
  EXPECT_EQ(shownAgain.find(byKind("NavigationBar")).count(), 1u);
}

// Large titles add a band below the 44-point bar, 96 points in all, and put a bold 34-point title
// at the leading margin; inline titles sit centred in the bar at 17 points.
TEST_F(Controls, LargeTitlesTakeABandBelowTheBarInlineTitlesSitInIt) {
  struct Case {
    std::string name;
    std::optional<TitleDisplayMode> mode;
    bool titled;
    double contentTop;
  };
  const double top = 59;
  // Without a mode, a title at the stack's root is large; a large mode without a title still
  // reserves its band.
  const Case cases[] = {
      {"inline", TitleDisplayMode::inlineTitle, true, top + 44},
      {"large", TitleDisplayMode::large, true, top + 96},
      {"automatic is large at a stack's root", std::nullopt, true, top + 96},
      {"large without a title keeps its empty band", TitleDisplayMode::large, false, top + 96},
      {"inline without a title", TitleDisplayMode::inlineTitle, false, top + 44},
  };
  for (const Case& c : cases) {
    View content = View(Color::red()).testId("content").toolbar(
        {{ToolbarItem::Placement::leading, Button("Cancel", [] {}).testId("cancel")}});
    if (c.titled) content = content.navigationTitle("Scan");
    if (c.mode) content = content.navigationBarTitleDisplayMode(*c.mode);
    ScreenHost host(NavigationStack(content));
    SCOPED_TRACE(c.name + "\n" + host.dump());
    EXPECT_EQ(host.find(byId("content")).one().frame().origin.y, c.contentTop);
    const Rect cancel = host.find(byId("cancel")).one().frame();
    EXPECT_GE(cancel.origin.y, top);
    // Whatever the title mode, the leading item stays within the 44-point bar.
    EXPECT_LE(cancel.origin.y + cancel.size.height, top + 44);
    if (!c.titled) {
      EXPECT_EQ(host.find(byText("Scan")).count(), 0u);
      continue;
    }
    const NodeRef title = host.find(byText("Scan")).one();
    const Rect t = title.frame();
    // Content starting 44 below the top means the inline layout was used.
    if (c.contentTop == top + 44) {
      EXPECT_EQ(title.font()->face, "Lato Semibold");
      EXPECT_EQ(title.font()->usedSize, 17);
      EXPECT_NEAR(t.origin.x + t.size.width / 2, 393 / 2.0, 0.5);
      EXPECT_GE(t.origin.y, top);
      EXPECT_LE(t.origin.y + t.size.height, top + 44);
    } else {
      EXPECT_EQ(title.font()->face, "Lato Bold");
      EXPECT_EQ(title.font()->usedSize, 34);
      EXPECT_EQ(t.origin.x, 16);
      EXPECT_GE(t.origin.y, top + 44);
      EXPECT_LE(t.origin.y + t.size.height, top + 96);
    }
  }
  // The innermost request wins.
  ScreenHost nested(NavigationStack(View(Color::red())
                                        .testId("content")
                                        .navigationTitle("Scan")
                                        .navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle)
                                        .navigationBarTitleDisplayMode(TitleDisplayMode::large)));
  // The inline request is nearer the content than the large one, so it wins and the content starts
  // 44 below the top.
  EXPECT_EQ(nested.find(byId("content")).one().frame().origin.y, top + 44);
}

// As on the phone, a navigation stack fills the size offered whatever its content's size:
// its bar spans the screen at the top with its items at their margins, and content narrower
// or wider than the screen is centred below the bar (the wider overflowing both sides evenly).
TEST_F(Controls, ANavigationStackFillsTheSizeOfferedAndCentresItsContent) {
  // The bottom safe edge is the 852-point screen height minus a 34-point inset.
  const double screenWidth = 393, safeTop = 59, safeBottom = 852 - 34, barHeight = 44;
  for (const bool barred : {true, false}) {
    // One width narrower and one 40 points wider than the 393-point screen.
    for (const double width : {100.0, 433.0}) {
      View content = View(Color::red()).frame({.width = width, .height = 300}).testId("content");
      if (barred) {
        content = content
                      .toolbar({{ToolbarItem::Placement::leading, Button("Cancel", [] {}).testId("cancel")},
                                {ToolbarItem::Placement::trailing, Button("Done", [] {}).testId("done")}})
                      .navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle);
      }
      ScreenHost host(NavigationStack(content));
      SCOPED_TRACE(std::string(barred ? "barred, " : "no bar, ") + std::to_string(width) + "\n" + host.dump());
      const Rect stack = host.find(byKind("NavigationStack")).one().frame();
      EXPECT_EQ(stack.origin.x, 0);
      EXPECT_EQ(stack.size.width, screenWidth);
      EXPECT_EQ(stack.origin.y, safeTop);
      EXPECT_EQ(stack.size.height, safeBottom - safeTop);
      const Rect shown = host.find(byId("content")).one().frame();
      // Centred horizontally: for width 433, (393 - 433) / 2 = -20, overflowing 20 on each side.
      EXPECT_DOUBLE_EQ(shown.origin.x, (screenWidth - width) / 2);
      const double contentTop = barred ? safeTop + barHeight : safeTop;
      // Centred vertically in the space under the bar: barred, (103 + 818) / 2 = 460.5.
      EXPECT_DOUBLE_EQ(shown.origin.y + shown.size.height / 2, (contentTop + safeBottom) / 2);
      if (!barred) continue;
      const Rect bar = host.find(byKind("NavigationBar")).one().frame();
      EXPECT_EQ(bar.origin.x, 0);
      EXPECT_EQ(bar.size.width, screenWidth);
      EXPECT_EQ(bar.origin.y, safeTop);
      // Bar items sit 16 points in from each screen edge.
      EXPECT_EQ(host.find(byId("cancel")).one().frame().origin.x, 16);
      const Rect done = host.find(byId("done")).one().frame();
      EXPECT_DOUBLE_EQ(done.origin.x + done.size.width, screenWidth - 16);
    }
  }
}

// A background that ignores the safe area shows through the bar and under the status bar, while
// the content itself starts below the bar.
TEST_F(Controls, ABarredNavigationStackLetsItsContentsBackgroundReachUnderTheBarAndTheStatusBar) {
  // As on the phone, the bar is transparent over the content, whose safe area starts below it.
  View content = VStack({Text::verbatim("Body").testId("body"), Spacer()})
                     .frame({.maxWidth = INFINITY, .maxHeight = INFINITY})
                     .background(View(Color::red()).ignoresSafeArea())
                     .toolbar({{ToolbarItem::Placement::leading, Button("Cancel", [] {}).testId("cancel")}})
                     .navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle);
  ScreenHost host(NavigationStack(content));
  SCOPED_TRACE(host.dump());
  // Samples down the right edge: the status bar (2, 30), the bar (70, 100), the body and the
  // bottom inset; every one must be red.
  for (const double y : {2.0, 30.0, 70.0, 100.0, 500.0, 850.0}) {
    const ColorComponents c = host.pixel(380, y);
    EXPECT_GT(c.r, 0.95) << y;
    EXPECT_LT(c.g, 0.3) << y;
  }
  // The text starts at 59 + 44 = 103, just below the bar.
  EXPECT_EQ(host.find(byId("body")).one().frame().origin.y, 59 + 44);
  const Rect cancel = host.find(byId("cancel")).one().frame();
  EXPECT_GE(cancel.origin.y, 59);
  EXPECT_LE(cancel.origin.y + cancel.size.height, 59 + 44);
  EXPECT_TRUE(host.tap(host.find(byId("cancel")).one()).handled);
}
