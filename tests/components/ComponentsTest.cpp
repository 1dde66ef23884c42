/*
 * Renders small UI components in a ScreenHost and checks their layout, pixels, taps, timing and
 * logging. Toggle hands a test a state handle to show or hide content. Gaps between fixed marker
 * boxes measure how much space a component takes. The relative-size helpers scale by the live
 * host's screen, so the same numbers recur: on 393 x 852, 369.944 is viewRelativeWidth(353) and
 * 57.23 is getRelativeHeight(59). The fixture resets ColorManager before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <optional>

#include "components/ActivityLoader.h"
#include "components/AutoCustomAlertView.h"
#include "components/CustomBackButtonView.h"
#include "components/DocumentRecaptureNotificationView.h"
#include "components/DocumentCaptureSuccessView.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "components/SuccessImageComponent.h"
#include "components/ViewVisibility.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/device/SystemSounds.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"
#include "tests/platform_ui/SpinnerProbe.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
class ComponentsFixture : public ::testing::Test {
 protected:
  void SetUp() override { ColorManager::resetForTesting(); }
  Quellora::testing::TestServices services;
};

// A parent that shows `content` while its flag is set; the test keeps the handle.
struct Toggle {
  // Written on every body evaluation, so the test always holds the handle of the current state.
  std::optional<StateHandle<bool>>* handle;
  bool initially;
  std::function<View(Binding<bool>)> content;
  View body(Ctx& ctx) const {
    auto shown = ctx.state<bool>("shown", initially);
    *handle = shown;
    return content(shown.binding());
  }
};

// Per-channel tolerance of 0.02 on each of the three components.
bool near(const ColorComponents& c, double r, double g, double b) {
  return std::abs(c.r - r) < 0.02 && std::abs(c.g - g) < 0.02 && std::abs(c.b - b) < 0.02;
}
}  // namespace

TEST_F(ComponentsFixture, RelativeSizesFollowTheScreen) {
  {
    // On 393 x 852, getRelativeWidth scales by width / 393, a factor of 1. viewRelativeWidth
    // scales by width / 375, so 10 becomes 10.48 and 353 becomes 369.944. getRelativeHeight scales
    // by height / 852 times 0.97, so 100 becomes 97. The scope closes this host before the next is
    // made, because the helpers read the screen from the host, not from an argument.
    ScreenHost host(EmptyView(), {.size = Size{393, 852}});
    EXPECT_DOUBLE_EQ(getRelativeWidth(10), 10);
    EXPECT_DOUBLE_EQ(getRelativeFontSize(10), 10);
    EXPECT_NEAR(viewRelativeWidth(10), 10.48, 1e-12);
    EXPECT_NEAR(getRelativeHeight(100), 97, 1e-12);
    EXPECT_NEAR(viewRelativeWidth(353), 369.944, 1e-9);
    EXPECT_NEAR(getRelativeHeight(59), 57.23, 1e-9);
  }
  // On 375 x 667 the factors become 1 for viewRelativeWidth, 375 / 393 for getRelativeWidth and
  // 667 / 852 x 0.97 for heights.
  ScreenHost host(EmptyView(), {.size = Size{375, 667}});
  EXPECT_DOUBLE_EQ(viewRelativeWidth(353), 353);
  EXPECT_NEAR(getRelativeWidth(393), 375, 1e-12);
  EXPECT_NEAR(getRelativeHeight(852), 667 * 0.97, 1e-9);
}

TEST_F(ComponentsFixture, RoundedCornersClampAndDrawAtTheFrameOrigin) {
  // Upper left 50 on 40 x 30 clamps to 15; 50 on a 20-wide box clamps to 10. The
  // shapes sit at (100, 100) and (200, 100): their outlines start at their own frames.
  View shapes = ZStack(Alignment::topLeading(),
                       {RoundedCorners{.topLeft = 50}.fill(Color::red()).frame({.width = 40, .height = 30}).padding(EdgeInsets{100, 100, 0, 0}),
                        RoundedCorners{.topLeft = 50}.fill(Color::red()).frame({.width = 20, .height = 100}).padding(EdgeInsets{100, 200, 0, 0})});
  ScreenHost host(View(Color::white()).overlay(shapes, Alignment::topLeading()).ignoresSafeArea(),
                  {.size = Size{393, 852}, .insets = EdgeInsets{}});
  const double red[] = {1, 0.231, 0.188};
  auto isRed = [&](double x, double y) { return near(host.pixel(x, y), red[0], red[1], red[2]); };
  EXPECT_TRUE(isRed(105, 105));   // 14.1 from the centre (115, 115): inside radius 15
  EXPECT_FALSE(isRed(102, 102));  // 18.4 away: cut off
  EXPECT_TRUE(isRed(139, 101));   // other corners square
  EXPECT_TRUE(isRed(139, 129));
  EXPECT_TRUE(isRed(101, 129));
  EXPECT_FALSE(isRed(141, 115));  // nothing beyond the frame
  // (204, 104) is 8.5 from (210, 110), inside radius 10. (201.5, 101.5) is 12.0 away, outside it.
  EXPECT_TRUE(isRed(204, 104));   // radius 10 about (210, 110)
  EXPECT_FALSE(isRed(201.5, 101.5));
  EXPECT_TRUE(isRed(201, 125));   // a radius 15 would have cut this
}

TEST(RoundedCornersPath, ClampsEachCornerAndIgnoresTheOrigin) {
  const Rect placed{{100, 100}, {40, 30}};
  EXPECT_EQ(RoundedCorners{.topLeft = 50}.path(placed).bounds(), (Rect{{0, 0}, {40, 30}}));
  // With no corners set, the path is the plain 40 x 30 rectangle.
  EXPECT_EQ(RoundedCorners{}.path(placed).bounds(), (Rect{{0, 0}, {40, 30}}));
  // All four at 50 on 40 x 30: each clamps to 15, so the outline is a capsule 40 x 30.
  EXPECT_EQ((RoundedCorners{50, 50, 50, 50}.path(placed).bounds()), (Rect{{0, 0}, {40, 30}}));
}

TEST_F(ComponentsFixture, VisibilityGoneTakesNoSpaceInvisibleKeepsIt) {
  // Visible and invisible both keep the middle 50-point box, giving a 100-point gap from first to
  // last. Gone removes it, leaving 50.
  for (auto [mode, expectedY] : {std::pair{ViewVisibility::visible, 100.0}, std::pair{ViewVisibility::invisible, 100.0},
                                 std::pair{ViewVisibility::gone, 50.0}}) {
    View stack = VStack({.alignment = Alignment::leading(), .spacing = 0},
                        {View(Color::red()).frame({.width = 50, .height = 50}).testId("first"),
                         visibility(View(Color::blue()).frame({.width = 50, .height = 50}), mode),
                         View(Color::red()).frame({.width = 50, .height = 50}).testId("last")});
    ScreenHost host(stack.frame({.height = 400, .alignment = Alignment::top()}));
    EXPECT_DOUBLE_EQ(host.find(byId("last")).one().frame().origin.y - host.find(byId("first")).one().frame().origin.y,
                     expectedY)
        << static_cast<int>(mode);
  }
}

TEST_F(ComponentsFixture, DisabledActionButtonIsGrayAndIgnoresTaps) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  for (bool disabled : {false, true}) {
    int taps = 0;
    ScreenHost host(View(GoNextButtonView{.buttonLabel = "Next", .isDisabled = disabled, .action = [&] { ++taps; }}),
                    {.size = Size{393, 852}});
    const Rect frame = host.find(byId("GoNextButtonView")).one().frame();
    host.tap(host.find(byText("Next")).one());
    EXPECT_EQ(taps, disabled ? 0 : 1);
    EXPECT_NEAR(frame.size.width, 369.944, 0.01);
    // The probe sits 20 in from the left and 10 up from the bottom edge, inside the button's fill.
    const auto probe = host.pixel(frame.origin.x + 20, frame.origin.y + frame.size.height - 10);
    const auto expected = disabled ? *Color::gray().components() : *scheme.primaryButtonColor().components();
    EXPECT_TRUE(near(probe, expected.r, expected.g, expected.b)) << disabled;
  }
}

TEST_F(ComponentsFixture, FlashCompletesOnceAndNotAfterAnEarlyDisappear) {
  std::optional<StateHandle<bool>> shown;
  int completions = 0;
  ScreenHost host(View(Toggle{&shown, true, [&](Binding<bool> flag) {
                                return If(flag.get(), View(DocumentCaptureSuccessView{[&] { ++completions; }, "front"}));
                              }}));
  // Showing the view plays system sound 1108 at once.
  EXPECT_EQ(platform::Services::current().systemSounds()->played(), std::vector<uint32_t>{1108});
  EXPECT_EQ(host.find(byText("Front captured successfully")).count(), 1u);
  host.advance(1.0);
  shown->set(false);  // removed before 1.8 s: nothing more runs
  host.advance(3.0);
  EXPECT_EQ(completions, 0);

  // The new flash counts from here. The checkmark is still transparent at 0.2 s and nearly opaque
  // at 1.2 s. There is no completion at 1.75 s, exactly one by 1.85 s and none more in the next 5
  // s.
  shown->set(true);  // a new flash
  host.advance(0.2);
  EXPECT_NEAR(host.find(byId("checkmark")).one().effectiveOpacity(), 0, 1e-9);
  host.advance(1.0);
  EXPECT_GT(host.find(byId("checkmark")).one().effectiveOpacity(), 0.9);
  host.advance(0.55);
  EXPECT_EQ(completions, 0);
  host.advance(0.1);
  EXPECT_EQ(completions, 1);
  host.advance(5.0);
  EXPECT_EQ(completions, 1);
  // The side word is matched by case: upper-case BACK gives the passport line, while back gives
  // the Back line.
  EXPECT_EQ(DocumentCaptureSuccessView::sideLine("BACK"), "Passport captured successfully");
  EXPECT_EQ(DocumentCaptureSuccessView::sideLine("back"), "Back captured successfully");
}

TEST_F(ComponentsFixture, ActivityLoaderLeavesNoSpaceWhenHidden) {
  std::optional<StateHandle<bool>> shown;
  ScreenHost host(View(Toggle{&shown, false, [](Binding<bool> flag) {
    return VStack({.spacing = 0}, {View(Color::red()).frame({.width = 10, .height = 10}).testId("first"),
                                   View(ActivityLoader{flag}),
                                   View(Color::red()).frame({.width = 10, .height = 10}).testId("last")});
  }}));
  auto gap = [&] {
    return host.find(byId("last")).one().frame().origin.y - host.find(byId("first")).one().frame().origin.y;
  };
  // A gap of 10 is just the first marker's height, so the hidden loader adds nothing between the
  // markers. The same holds again after it is hidden.
  EXPECT_DOUBLE_EQ(gap(), 10);
  EXPECT_EQ(host.find(byId("ActivityLoader")).count(), 0u);
  shown->set(true);
  host.update();
  EXPECT_EQ(host.find(byId("ActivityLoader")).count(), 1u);
  EXPECT_EQ(host.find(byKind("ProgressView")).count(), 1u);
  shown->set(false);
  host.update();
  EXPECT_EQ(host.find(byId("ActivityLoader")).count(), 0u);
  EXPECT_DOUBLE_EQ(gap(), 10);
}

TEST_F(ComponentsFixture, ActivityLoaderDimsTheWholeScreenBehindASpinner) {
  std::optional<StateHandle<bool>> shown;
  ScreenHost host(View(Toggle{&shown, true, [](Binding<bool> flag) { return View(ActivityLoader{flag}); }}),
                  {.size = Size{393, 852}});
  // Black at 0.25 over white, the status bar and home indicator areas included.
  EXPECT_TRUE(near(host.pixel(5, 5), 0.75, 0.75, 0.75)) << host.pixel(5, 5).r;
  EXPECT_TRUE(near(host.pixel(388, 849), 0.75, 0.75, 0.75));
  const NodeRef spinner = host.find(byKind("ProgressView")).one();
  const Rect frame = spinner.frame();
  EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 393.0 / 2, 1);
  EXPECT_NEAR(frame.size.width, 20, 1e-9);  // the box of a third of the screen does not scale it
  const auto probe = Quellora::test::probeSpinner(host, spinner, *Color::system("systemGray").components());
  EXPECT_EQ(probe.spokesDrawn, 8);
}

TEST_F(ComponentsFixture, EveryTextOfTheKitsStringTableHasAGlyphForEachCharacter) {
  std::ifstream strings(platform::Services::current().kitBundle()->bundlePath() / "en.lproj" / "Localizable.strings");
  ASSERT_TRUE(strings);
  // Matches lines of the form "key" = "value"; and allows escaped quotes inside either string.
  // match[1] is the key, which is looked up through the bundle.
  const std::regex entry(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re");
  size_t checked = 0;
  std::vector<std::string> missing;
  for (std::string line; std::getline(strings, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, entry)) continue;
    const std::string text = platform::Services::current().kitBundle()->localizedString(match[1].str());
    ++checked;
    for (const FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
      // A text lacking glyphs in both weights is listed twice.
      if (unknownGlyphCount(text, Font::system(17, weight)) > 0) missing.push_back(text);
    }
  }
  // Guards against a pattern that matches nothing, which would leave missing empty and pass.
  EXPECT_GT(checked, 50u);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(ComponentsFixture, RecapturePromptShowsEachReasonAndLogsItsTaps) {
  using T = DocumentRecaptureType;
  for (T type : {T::passportMRZError, T::passportOCRError, T::stateIdFrontError, T::stateIdBackError,
                 T::stateIdBarcodeError, T::imageQualityError, T::nfcTimeoutError, T::generalAPIError}) {
    LogManager::resetForTesting();
    int recaptures = 0, cancels = 0;
    ScreenHost host(View(DocumentRecaptureNotificationView{type, [&] { ++recaptures; }, [&] { ++cancels; }}),
                    {.size = Size{393, 852}});
    // Each type's own title, message and action text must appear exactly once. Tapping Cancel and
    // then the action fires each callback once and logs three lines in that order.
    const std::string title(type.title()), action(type.actionText());
    EXPECT_EQ(host.find(byText(title)).count(), 1u) << title;
    EXPECT_EQ(host.find(byText(std::string(type.message()))).count(), 1u) << title;
    EXPECT_EQ(host.find(byText(action)).count(), 1u) << title;
    host.tap(host.find(byText("Cancel")).one());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(recaptures, 0);
    host.tap(host.find(byText(action)).one());
    EXPECT_EQ(recaptures, 1);
    EXPECT_EQ(cancels, 1);
    std::vector<std::string> lines;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "DocumentRecaptureNotificationView") lines.push_back(entry.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Document recapture screen appeared: " + title, "User tapped cancel button",
                                               "User tapped recapture button: " + action}));
  }
  EXPECT_EQ(T(T::nfcTimeoutError).actionText(), "Continue");
  EXPECT_EQ(T(T::nfcTimeoutError).title(), "NFC Read Issue");
  EXPECT_EQ(T(T::generalAPIError).actionText(), "Try Again");
  {
    // Null callbacks are accepted here; this case only measures layout.
    ScreenHost host(View(DocumentRecaptureNotificationView{T::generalAPIError, nullptr, nullptr}), {.size = Size{393, 852}});
    const Rect button = host.find(byKind("Button")).all().at(0).frame();  // inside its 32-point side paddings
    // 393 minus 32 on each side. The height 57.23 is getRelativeHeight(59), and the cancel button
    // is 44 plus 8.
    EXPECT_NEAR(button.size.width, 393 - 64, 0.01);
    EXPECT_NEAR(button.size.height, 57.23, 0.01);
    EXPECT_NEAR(host.find(byId("cancelButton")).one().frame().size.height, 44 + 8, 0.01);
  }
}

TEST_F(ComponentsFixture, AlertMessageFollowsItsBindingAndTakesNoSpaceWhenHidden) {
  std::optional<StateHandle<bool>> shown;
  ScreenHost host(View(Toggle{&shown, false, [](Binding<bool> flag) {
    return VStack({.spacing = 0}, {View(Color::red()).frame({.width = 10, .height = 10}).testId("first"),
                                   View(AutoCustomAlertView{"Saved", flag}),
                                   View(Color::red()).frame({.width = 10, .height = 10}).testId("last")});
  }}));
  auto gap = [&] {
    return host.find(byId("last")).one().frame().origin.y - host.find(byId("first")).one().frame().origin.y;
  };
  EXPECT_DOUBLE_EQ(gap(), 10);
  EXPECT_EQ(host.find(byText("Saved")).count(), 0u);
  shown->set(true);
  host.update();
  EXPECT_EQ(host.find(byText("Saved")).count(), 1u);
  // Two padded boxes around the text make the gap exceed 64 points plus the marker's 10.
  EXPECT_GT(gap(), 10 + 4 * 16);  // two rounded boxes with padding round the text
  host.advance(60.0);
  EXPECT_EQ(host.find(byText("Saved")).count(), 1u);  // stays until the owner clears the flag
  shown->set(false);
  host.update();
  EXPECT_EQ(host.find(byText("Saved")).count(), 0u);
  EXPECT_DOUBLE_EQ(gap(), 10);
}

TEST_F(ComponentsFixture, BackBarShowsTheBackWordOnlyWithoutATitle) {
  struct Case {
    std::optional<std::string> title;
    bool backWord;
    bool titleShown;
  };
  // With nullopt the Back word shows, and with an empty title neither the word nor a title shows.
  // A real title replaces the Back word, and tapping that title does not fire the action.
  for (const Case& c : {Case{std::nullopt, true, false}, Case{"", false, false}, Case{"Approve sign-in", false, true}}) {
    int taps = 0;
    ScreenHost host(View(CustomBackButtonView{c.title, [&] { ++taps; }}), {.size = Size{393, 852}});
    EXPECT_EQ(host.find(byText("Back")).count(), c.backWord ? 1u : 0u) << c.title.value_or("nil");
    EXPECT_EQ(host.find(byText("Approve sign-in")).count(), c.titleShown ? 1u : 0u);
    EXPECT_EQ(host.find(byImage("back_button_icon")).count(), 1u);
    host.tap(host.find(byImage("back_button_icon")).one());
    EXPECT_EQ(taps, 1);
    if (c.titleShown) {
      host.tap(host.find(byText("Approve sign-in")).one());
      EXPECT_EQ(taps, 1);
    }
  }
}

TEST_F(ComponentsFixture, SuccessImageBoxKeepsItsSizeWithoutThePicture) {
  // Width is 0.84 of the screen: 315 on 375 and 330.12 on 393. The height stays 303.61 because
  // both screens are 852 high.
  for (auto [width, expected] : {std::pair{375.0, 315.0}, std::pair{393.0, 330.12}}) {
    ScreenHost host(View(SuccessImageComponent{}), {.size = Size{width, 852}});
    const Rect box = host.find(byId("SuccessImageComponent")).one().frame();
    EXPECT_NEAR(box.size.width, expected, 1e-6);
    EXPECT_NEAR(box.size.height, 303.61, 1e-6);
  }
}
