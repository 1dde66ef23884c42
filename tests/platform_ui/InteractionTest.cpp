/*
 * Tests how a ScreenHost built from a view tree routes taps, tints button labels, answers queries
 * and pops navigation screens. Each test creates TestServices before its host, finds nodes with
 * find(...).one(), and probes hit testing with handlerAt and tap. host.dump() goes into traces and
 * failure messages so the laid-out tree appears in the log. The tap test compares handlerAt, which
 * only locates a handler, against tap, which also runs it, so the two must agree on what lies at a
 * node's centre.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIError.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;

namespace {
// A composite view whose body stacks a "Title" and a "Detail" text under the test id "card"; two
// instances give the query test repeated texts inside distinct Card nodes.
struct Card {
  View body(Ctx&) const { return VStack({Text::verbatim("Title"), Text::verbatim("Detail")}).testId("card"); }
};
}  // namespace

TEST(Interaction, TapRunsEnabledVisibleButtonsOnly) {
  Quellora::testing::TestServices services;
  std::vector<std::string> ran;
  // Each button appends its own id to ran when its action runs and carries that id as its test id,
  // so a case can both find the button and see whether its action fired.
  auto button = [&](const std::string& id) { return Button(id, [&ran, id] { ran.push_back(id); }).testId(id); };
  ScreenHost host(VStack({
      button("plain"),
      button("disabled").disabled(),
      ZStack({button("covered"), View(Color::white()).frame({.width = 300, .height = 40}).testId("cover")}),
      ZStack({button("underClear"), View(Color::clear()).frame({.width = 300, .height = 40})}),
      ZStack({button("underInvisible"), View(Color::white()).opacity(0).frame({.width = 300, .height = 40})}),
      ZStack({View(Color::white()).frame({.width = 300, .height = 40}).zIndex(-1), button("raised")}),
      VStack({button("inDisabledStack")}).disabled(),
      Text::verbatim("label").onTapGesture([&ran] { ran.push_back("gesture"); }).testId("gesture"),
      Text::verbatim("inert").testId("inert"),
      VStack({Text::verbatim("off").onTapGesture([&ran] { ran.push_back("off"); }).testId("disabledGesture")}).disabled(),
  }));
  // One row per button or text: handled says whether tapping runs an action, and target and
  // handler are node kinds compared as strings.
  struct Case {
    std::string id;
    bool handled;
    std::string target;   // kind of the node the tap reports
    std::string handler;  // kind of what handlerAt finds at the centre, without running it ("" for none)
  };
  // In "covered" the white colour sits above the button in its ZStack, so the tap lands on the
  // Color and no handler is found. A clear colour, a zero opacity or a zIndex of -1 leaves the
  // button reachable. Disabled entries still find their handler at the centre but do not run it.
  const Case cases[] = {
      {"plain", true, "Button", "Button"},           {"disabled", false, "Button", "Button"},
      {"covered", false, "Color", ""},               {"underClear", true, "Button", "Button"},
      {"underInvisible", true, "Button", "Button"},  {"raised", true, "Button", "Button"},
      {"inDisabledStack", false, "Button", "Button"}, {"gesture", true, "Text", "Text"},
      {"inert", false, "Text", ""},                  {"disabledGesture", false, "Text", "Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + "\n" + host.dump());
    // Cleared per case so the count check below sees only this case's tap.
    ran.clear();
    const Rect frame = host.find(byId(c.id)).one().frame();
    // The probe point is the frame's centre; a frame at (10, 100) sized 300 by 40 gives (160,
    // 120).
    const std::optional<NodeRef> handler =
        host.handlerAt({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    EXPECT_EQ(handler ? handler->kind() : "", c.handler);
    // handlerAt must not run anything; had it run the handler, ran would already hold the id
    // before the tap.
    EXPECT_TRUE(ran.empty());
    const TapResult result = host.tap(host.find(byId(c.id)).one());
    EXPECT_EQ(result.handled, c.handled);
    // ASSERT rather than EXPECT, so the next line never dereferences an empty target.
    ASSERT_TRUE(result.target);
    EXPECT_EQ(result.target->kind(), c.target);
    // A handled tap runs exactly one action and an unhandled one runs none, which would catch a
    // tap also reaching a second handler.
    EXPECT_EQ(ran.size(), c.handled ? 1u : 0u);
  }
  EXPECT_FALSE(host.find(byId("disabled")).one().isEnabled());
  EXPECT_TRUE(host.find(byId("plain")).one().isEnabled());
  // Disabling the enclosing VStack also reports the text inside it as not enabled.
  EXPECT_FALSE(host.find(byText("off")).one().isEnabled());
}

TEST(Interaction, ButtonLabelsAreTintedAndClipsLimitTaps) {
  Quellora::testing::TestServices services;
  int taps = 0;
  // The scroll view is 100 high over 2000 points of red, so the "below" button starts outside its
  // clipped bounds.
  ScreenHost host(VStack({Button("Blue", [] {}), Button("Gray", [] {}).disabled(),
                          Button("Plain", [] {}).buttonStyle(ButtonStyle::plain),
                          Button(Text::verbatim("Red").foregroundColor(Color::red()), [] {}),
                          ScrollView(VStack({View(Color::red()).frame({.height = 2000}),
                                             Button("Below", [&] { ++taps; }).testId("below")}))
                              .frame({.height = 100})}));
  EXPECT_EQ(host.find(byText("Blue")).one().foreground(), Color::blue());
  EXPECT_EQ(host.find(byText("Gray")).one().foreground(), Color::gray());
  EXPECT_EQ(host.find(byText("Plain")).one().foreground(), Color::black());  // untinted
  EXPECT_EQ(host.find(byText("Red")).one().foreground(), Color::red());
  // The button below the clipped scroll view's bounds cannot be tapped until scrolled to.
  EXPECT_FALSE(host.tap(host.find(byId("below")).one()).handled);
  EXPECT_EQ(taps, 0);
  host.scroll(host.find(byKind("ScrollView")).one(), 1e9);  // clamped to the end of the content
  EXPECT_TRUE(host.tap(host.find(byId("below")).one()).handled) << host.dump();
  EXPECT_EQ(taps, 1);
  const Rect view = host.find(byKind("ScrollView")).one().frame();
  const Rect below = host.find(byId("below")).one().frame();
  // After scrolling to the end, the button's bottom edge meets the scroll view's bottom edge.
  EXPECT_DOUBLE_EQ(below.origin.y + below.size.height, view.origin.y + view.size.height);
}

TEST(Interaction, QueriesNarrowAndFailWithADump) {
  Quellora::testing::TestServices services;
  ScreenHost host(VStack({Card{}, Card{}, Text::verbatim("Title").accessibilityLabel("Heading")}));
  // nth is zero-based in match order: the two Card titles come first, so index 2 is the third,
  // labelled text.
  EXPECT_EQ(host.find(byText("Title").nth(2)).one().accessibilityLabel(), "Heading");
  EXPECT_EQ(host.find(byText("Title")).count(), 3u);
  EXPECT_EQ(host.find(byType<Card>()).count(), 2u);
  const NodeRef second = host.find(byType<Card>().nth(1)).one();
  EXPECT_EQ(host.find(byText("Detail").within(second)).count(), 1u);
  // The second card's title lies below the first card's detail, so the cards are laid out in
  // source order.
  EXPECT_GT(host.find(byText("Title").within(second)).one().frame().origin.y,
            host.find(byText("Detail").within(host.find(byType<Card>().nth(0)).one())).one().frame().origin.y);
  // one() throws UIError when more than one node matches; the message carries the match count and
  // a dump of the tree.
  try {
    host.find(byText("Title")).one();
    FAIL() << "no error";
  } catch (const UIError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("found 3"), std::string::npos) << message;
    // A dump line shows the node kind, the view type in angle brackets and the test id after #.
    EXPECT_NE(message.find("VStack <(anonymous namespace)::Card> #card"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Detail\" Lato Regular 17/17pt lines 1"), std::string::npos) << message;
  }
}

TEST(Interaction, ShapeStylesAreRecordedAndDecideWhereTapsLand) {
  Quellora::testing::TestServices services;
  // Runs from red at 0 to blue at 1, from the top-left corner to the bottom-right.
  const LinearGradient gradient{{{Color::red(), 0}, {Color::blue(), 1}}, {0, 0}, {1, 1}};
  // Puts the shape over a button whose test id is the shape's id plus ".button", so a tap on the
  // shape reaches the button only if the shape lets it through.
  auto tappable = [](View shape, const std::string& id) {
    return ZStack({Button("under", [] {}).testId(id + ".button"), std::move(shape).frame({.width = 200, .height = 40}).testId(id)});
  };
  ScreenHost host(VStack({
      tappable(Circle().stroke(gradient, {.lineWidth = 4, .lineCap = LineCap::round}).trim(0.25, 2), "ring"),
      tappable(Rectangle().fill(Color::clear()), "clearFill"),
      tappable(Capsule().fill(Material::thin).inset(3).inset(2), "material"),
      tappable(RoundedRectangle(-5).strokeBorder(Color::clear()), "clearBorder"),
      tappable(Rectangle().foregroundColor(Color::red()), "tinted"),
      tappable(View(Rectangle().stroke(Color::blue())).allowsHitTesting(false), "passThrough"),
  }));
  const ShapeDrawing ring = *host.find(byKind("Circle")).one().shapeDrawing();
  EXPECT_EQ(ring.stroke, ShapeStyle(gradient));
  EXPECT_EQ(ring.strokeStyle.lineWidth, 4);
  EXPECT_EQ(ring.trimFrom, 0.25);
  // trim(0.25, 2) asks for an end past 1.
  EXPECT_EQ(ring.trimTo, 1);  // clamped
  EXPECT_FALSE(ring.strokeInside);
  // The two insets add up: 3 + 2 gives 5.
  EXPECT_EQ(host.find(byKind("Capsule")).one().shapeDrawing()->inset, 5);
  EXPECT_TRUE(host.find(byKind("RoundedRectangle")).one().shapeDrawing()->strokeInside);
  // Rectangles match in order clearFill, tinted, passThrough, so nth(1) is the tinted one, whose
  // foreground colour is recorded as its fill.
  EXPECT_EQ(host.find(byKind("Rectangle").nth(1)).one().fill(), ShapeStyle(Color::red()));
  // A clear fill or stroke, or a view that allows no hit testing, lets the tap through to the button below.
  for (const auto& [id, passes] : std::vector<std::pair<std::string, bool>>{{"ring", false},
                                                                            {"clearFill", true},
                                                                            {"material", false},
                                                                            {"clearBorder", true},
                                                                            {"tinted", false},
                                                                            {"passThrough", true}}) {
    // Tapping the shape's own node: handled is true only when the tap falls through to the button
    // beneath.
    EXPECT_EQ(host.tap(host.find(byId(id)).one()).handled, passes) << id << "\n" << host.dump();
  }
}

TEST(Interaction, SwipeBackPopsTheShownScreenButNeverTheRoot) {
  Quellora::testing::TestServices services;
  auto screen = [](const std::string& text) { return std::make_shared<ViewController>(View(Text::verbatim(text))); };
  auto stack = NavigationController::create(screen("Root"));
  ScreenHost host(stack);
  // With only the root on the stack there is nothing to pop.
  EXPECT_FALSE(host.swipeBack());  // the root screen
  EXPECT_EQ(host.find(byText("Root")).count(), 1u);

  stack->pushViewController(screen("Second"), true);
  stack->pushViewController(screen("Third"), true);
  // The pushes are animated; running until idle lets them settle before the tree is queried.
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Third")).count(), 1u);
  // Pops Third, leaving Root and Second on the stack.
  EXPECT_TRUE(host.swipeBack());
  EXPECT_EQ(host.find(byText("Second")).count(), 1u);
  EXPECT_EQ(stack->viewControllers().size(), 2u);

  // A screen presented over the stack is not the stack's to swipe back from.
  stack->topViewController()->present(screen("Sheet"), true);
  host.runUntilIdle();
  // The presented sheet is on top, so the swipe is refused and the stack keeps both screens.
  EXPECT_FALSE(host.swipeBack());
  EXPECT_EQ(stack->viewControllers().size(), 2u);

  ScreenHost plain(View(Text::verbatim("No stack")));
  // A host whose root is a plain view has no navigation stack to pop.
  EXPECT_FALSE(plain.swipeBack());
}
