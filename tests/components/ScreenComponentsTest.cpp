/*
 * Renders the small screen components on a phone-sized ScreenHost and checks their fonts, sizes,
 * asset sources, taps and animations. The fixture resets ColorManager before each test, so colours
 * set in one test do not leak into the next. Two helper screens keep a state value and hand its
 * handle back to the test through a pointer. Changing that value and calling update() rebuilds the
 * body, which shows what a component does when it is constructed again. The banner's
 * construction-time printing is captured from stdout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "components/ArrowView.h"
#include "components/CustomDocumentOverlay.h"
#include "components/CustomInfoButton.h"
#include "components/GetStartedButtonView.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "components/SuccessImageComponent.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
class ScreenComponents : public ::testing::Test {
 protected:
  void SetUp() override { ColorManager::resetForTesting(); }
  Quellora::testing::TestServices services;
};

const Size phone{393, 852};

// Containment test with a 1e-6 slack on every edge, so frames that meet exactly at a shared edge
// still count as inside.
bool inside(const Rect& inner, const Rect& outer) {
  const double e = 1e-6;
  return inner.origin.x >= outer.origin.x - e && inner.origin.y >= outer.origin.y - e &&
         inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + e &&
         inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + e;
}

// Rebuilds its body, and so constructs its banner again, whenever its counter moves.
struct BannerOwner {
  std::optional<StateHandle<int>>* counter;
  View body(Ctx& ctx) const {
    auto count = ctx.state<int>("count", 0);
    *counter = count;
    // An odd count makes the banner secondary, so each set() rebuild also flips that flag in the
    // printed line.
    return VStack({View(CustomInfoButton("Hold still", count.get() % 2 == 1)), Text::verbatim(std::to_string(count.get()))});
  }
};

// Owns a corner frame whose margins it changes.
struct OverlayOwner {
  std::optional<StateHandle<Overlay>>* margins;
  View body(Ctx& ctx) const {
    // The initial margins mix signs, which exercises the clamping that the layout checks below
    // rely on.
    auto current = ctx.state<Overlay>("margins", Overlay{-270, 385, -125, 226});
    *margins = current;
    return ZStack(Alignment::center(), {View(Color::black()), View(CustomDocumentOverlay{current.get()})});
  }
};
}  // namespace

// Construction alone prints one line, without any host. The printed length counts characters
// rather than bytes: the combined accent and the joined emoji pair each count as one.
TEST_F(ScreenComponents, InfoBannerPrintsItsLineAtEveryConstruction) {
  ::testing::internal::CaptureStdout();
  CustomInfoButton("abc", false);
  CustomInfoButton("e\xCC\x81", true);                                // e + combining acute: one character
  CustomInfoButton("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", false);  // a ZWJ emoji pair: one character
  CustomInfoButton("", false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "🔘 CustomInfoButton initialized with label: 'abc' (length: 3, isSecondary: false)\n"
            "🔘 CustomInfoButton initialized with label: 'e\xCC\x81' (length: 1, isSecondary: true)\n"
            "🔘 CustomInfoButton initialized with label: '\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9' (length: 1, isSecondary: false)\n"
            "🔘 CustomInfoButton initialized with label: '' (length: 0, isSecondary: false)\n");

  // A screen that rebuilds its body makes the banner again, and prints again.
  std::optional<StateHandle<int>> counter;
  ::testing::internal::CaptureStdout();
  // Building the screen prints once with count 0 (not secondary). set(1) followed by update()
  // rebuilds the body, and the banner prints again with isSecondary true.
  ScreenHost host(View(BannerOwner{&counter}), {.size = phone});
  counter->set(1);
  host.update();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "🔘 CustomInfoButton initialized with label: 'Hold still' (length: 10, isSecondary: false)\n"
            "🔘 CustomInfoButton initialized with label: 'Hold still' (length: 10, isSecondary: true)\n");
}

TEST_F(ScreenComponents, InfoBannerSizesAndKeepsLongLabelsInsideThePill) {
  const std::string longLabel(400, 'W');
  std::optional<Rect> plain;
  for (const auto& [label, secondary, landscape] :
       {std::tuple{std::string(""), false, false}, std::tuple{std::string(""), true, true},
        std::tuple{std::string("Move closer"), false, false}, std::tuple{longLabel, false, false}}) {
    ::testing::internal::CaptureStdout();
    View banner(CustomInfoButton(label, secondary, landscape));
    ::testing::internal::GetCapturedStdout();
    ScreenHost host(banner, {.size = phone});
    const Rect pill = host.find(byId("CustomInfoButton")).one().frame();
    const NodeRef icon = host.find(byImage("informational_icon")).one();
    EXPECT_EQ(icon.imageSource(), "kitAsset:informational_icon");
    EXPECT_NEAR(icon.frame().size.width, 25.152, 1e-9);
    EXPECT_NEAR(icon.frame().size.height, 25.152, 1e-9);
    // The pill never shrinks below 335.36 by 54.32, even for an empty label.
    EXPECT_GE(pill.size.width, 335.36 - 1e-9);
    EXPECT_GE(pill.size.height, 54.32 - 1e-9);
    const NodeRef text = host.find(byText(label)).one();
    EXPECT_EQ(text.font()->face, "Lato Bold");
    EXPECT_LE(text.lineCount(), 2);
    EXPECT_TRUE(inside(text.frame(), pill)) << label.size();
    EXPECT_TRUE(inside(pill, Rect{{0, 0}, phone})) << label.size();
    if (label.empty()) {
      EXPECT_NEAR(pill.size.width, 335.36, 1e-9);
      EXPECT_NEAR(pill.size.height, 54.32, 1e-9);
      // The first empty case records the pill frame, and the second, secondary and landscape empty
      // case must produce the same frame.
      if (plain) {
        EXPECT_EQ(pill, *plain);  // isSecondary and isLandScape draw the same
      }
      plain = pill;
    }
    if (label == longLabel) {
      EXPECT_TRUE(text.isEllipsized());
      // A 400-character label is shrunk to 0.6 of its 16-point size (9.6) and still cut with an
      // ellipsis, within two lines.
      EXPECT_NEAR(text.font()->usedSize, 16 * 0.6, 0.01);
    }
    EXPECT_TRUE(host.tap(host.find(byKind("Button")).one()).handled);  // runs nothing of ours
  }
}

TEST_F(ScreenComponents, CornerFrameKeepsItsFirstMarginsAndUsesTheKitPictures) {
  std::optional<StateHandle<Overlay>> margins;
  ScreenHost host(View(OverlayOwner{&margins}), {.size = phone, .insets = EdgeInsets{}});
  struct Mark {
    const char* asset;
    double width, height;
  };
  const Mark marks[] = {{"img_vector1", 41.92, 36.86}, {"img_vector1_gray_902", 39.824, 38.8},
                        {"img_vector1_gray_903", 39.824, 38.8}, {"img_vector1_gray_904", 41.92, 36.86}};
  auto frameOf = [&](const char* asset) { return host.find(byImage(asset)).one().frame(); };
  for (const Mark& m : marks) {
    EXPECT_EQ(host.find(byImage(m.asset)).one().imageSource(), std::string("kitAsset:") + m.asset);
    EXPECT_NEAR(frameOf(m.asset).size.width, m.width, 1e-9) << m.asset;
    EXPECT_NEAR(frameOf(m.asset).size.height, m.height, 1e-9) << m.asset;
  }
  // The four marks outline a rectangle: the two top marks share their top, the two left
  // marks their leading edge, and so on, whatever the signs of the margins (within the
  // 2-point difference of the marks' own sizes).
  const Rect topLeft = frameOf("img_vector1"), topRight = frameOf("img_vector1_gray_902"),
             bottomLeft = frameOf("img_vector1_gray_903"), bottomRight = frameOf("img_vector1_gray_904");
  // The tolerance covers half the difference in mark sizes: (41.92 - 39.824) / 2 ≈ 1.05 across,
  // and (38.8 - 36.86) / 2 = 0.97 down.
  EXPECT_NEAR(topLeft.origin.y, topRight.origin.y, 1.1);
  EXPECT_NEAR(bottomLeft.origin.y, bottomRight.origin.y, 1.1);
  EXPECT_NEAR(topLeft.origin.x, bottomLeft.origin.x, 1.1);
  EXPECT_NEAR(topRight.origin.x, bottomRight.origin.x, 1.1);
  // The bottom marks lie the margins' difference below the top ones less what the
  // negative top margin's clamped size gives back; the same across.
  EXPECT_GT(bottomRight.origin.y - topLeft.origin.y, (getRelativeHeight(385) - getRelativeHeight(-270)) / 2);
  EXPECT_GT(bottomRight.origin.x - topLeft.origin.x, (viewRelativeWidth(226) - viewRelativeWidth(-125)) / 2);

  // The frame is expected to keep the margins it was first built with, so the rebuilt marks keep
  // their exact frames.
  margins->set(Overlay{0, 0, 0, 0});  // the same frame rebuilt with other margins: the marks stay
  host.update();
  EXPECT_EQ(frameOf("img_vector1"), topLeft);
  EXPECT_EQ(frameOf("img_vector1_gray_904"), bottomRight);

  // Overlay{} gives zero margins. On the 393 by 852 screen every mark is expected to be centred at
  // (196.5, 426).
  ScreenHost zero(ZStack(Alignment::center(), {View(CustomDocumentOverlay{Overlay{}})}), {.size = phone, .insets = EdgeInsets{}});
  for (const Mark& m : marks) {  // no margins: all four centred on the same point
    const Rect frame = zero.find(byImage(m.asset)).one().frame();
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 393 / 2.0, 1e-9) << m.asset;
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, 852 / 2.0, 1e-9) << m.asset;
  }
}

TEST_F(ScreenComponents, GetStartedButtonFlipsItsFlagAtEachTap) {
  struct Owner {
    std::vector<bool>* seen;
    View body(Ctx& ctx) const {
      auto flag = ctx.state<bool>("flag", false);
      // The button is given a binding to the flag. onChange records each new value, so two taps
      // should record true and then false.
      return VStack({View(GetStartedButtonView{flag.binding(), "Get started"})})
          .onChange<bool>(flag.get(), [seen = seen](const bool&, const bool& now) { seen->push_back(now); });
    }
  };
  std::vector<bool> seen;
  ScreenHost host(View(Owner{&seen}), {.size = phone});
  const NodeRef text = host.find(byText("Get started")).one();
  EXPECT_EQ(text.font()->face, "Lato Regular");
  EXPECT_DOUBLE_EQ(text.font()->requestedSize, 22);
  EXPECT_EQ(text.foreground(), Color::white());
  const Rect button = host.find(byId("GetStartedButtonView")).one().frame();
  EXPECT_NEAR(button.size.width, 369.944, 1e-9);
  // Height is the 57.23-point button plus 48.5 points of top padding.
  EXPECT_NEAR(button.size.height, 57.23 + 48.5, 1e-9);  // with its top padding
  host.tap(host.find(byText("Get started")).one());
  host.tap(host.find(byText("Get started")).one());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ScreenComponents, ArrowPicksItsChevronAndBlinksBetweenPointEightAndZero) {
  struct Case {
    std::string direction;
    std::string symbol;
    Size frame;
  };
  for (const Case& c : {Case{"Up", "chevron.compact.up", {150, 300}}, Case{"Down", "chevron.compact.down", {150, 300}},
                        Case{"Right", "chevron.compact.right", {300, 150}}, Case{"Left", "chevron.compact.left", {300, 150}},
                        Case{"up", "", {300, 150}}}) {
    EXPECT_EQ(ArrowView::symbolName(c.direction), c.symbol);
    ScreenHost host(View(ArrowView{Color::red(), c.direction}), {.size = phone});
    const NodeRef arrow = host.find(byId("ArrowView")).one();
    EXPECT_EQ(arrow.frame().size, c.frame) << c.direction;
    EXPECT_EQ(host.find(byKind("Image")).one().imageSource(), "symbol:" + c.symbol);
  }
  // An empty direction produces no ArrowView node and starts no animation.
  ScreenHost none(View(ArrowView{Color::red(), ""}), {.size = phone});
  EXPECT_EQ(none.find(byId("ArrowView")).count(), 0u);
  EXPECT_FALSE(none.isAnimating());

  ScreenHost host(View(ArrowView{Color::red(), "Up"}), {.size = phone});
  auto opacity = [&] { return host.find(byId("ArrowView")).one().effectiveOpacity(); };
  EXPECT_NEAR(opacity(), 0.8, 1e-6);
  double highest = 0;
  // Samples every 0.125 s over 3 s, two full cycles. Opacity starts at 0.8, reaches 0 at 0.75 s,
  // is back at 0.8 at 1.5 s, and never rises above 0.8. The animation is still running afterwards.
  for (int step = 1; step <= 24; ++step) {
    host.advance(0.125);
    highest = std::max(highest, opacity());
    if (step == 6) {
      EXPECT_NEAR(opacity(), 0, 1e-6);  // 0.75 s: faded out
    }
    if (step == 12) {
      EXPECT_NEAR(opacity(), 0.8, 1e-6);  // 1.5 s: back
    }
  }
  EXPECT_LE(highest, 0.8 + 1e-9);
  EXPECT_TRUE(host.isAnimating());
}

TEST_F(ScreenComponents, ActionButtonTitleIsTitle2BoldAndStaysInItsFrame) {
  const std::string longLabel = "Continue to the next step of the verification once every document has been captured";
  for (const std::string& label : {std::string("Continue"), std::string(""), longLabel}) {
    for (bool disabled : {false, true}) {
      ScreenHost host(View(GoNextButtonView{.buttonLabel = label, .isDisabled = disabled, .action = [] {}}), {.size = phone});
      const NodeRef text = host.find(byText(label)).one();
      EXPECT_EQ(text.font()->face, "Lato Bold");
      EXPECT_DOUBLE_EQ(text.font()->requestedSize, 22);
      Rect button = host.find(byId("GoNextButtonView")).one().frame();
      // Removes the 48.5-point top padding, so the title and the button must fit inside the
      // visible button body.
      button.origin.y += 48.5;  // below its top padding
      button.size.height -= 48.5;
      EXPECT_TRUE(inside(text.frame(), button)) << label << " " << disabled;
      EXPECT_TRUE(inside(host.find(byKind("Button")).one().frame(), button)) << label;
    }
  }
}

TEST_F(ScreenComponents, SuccessImageComesFromTheHostBundle) {
  // The image is looked up in the main bundle. The kit bundle is pointed at the empty test home,
  // so only the host bundle can supply it.
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(QUELLORA_TEST_HOST_BUNDLE));
  platform::Services::current().setKitBundle(std::make_shared<const platform::Bundle>(services.home()));
  ScreenHost host(View(SuccessImageComponent{}), {.size = phone});
  const Rect box = host.find(byId("SuccessImageComponent")).one().frame();
  // Samples a point 40 left of and 60 above the box centre, which lies on the image's green disc.
  const auto centre = host.pixel(box.origin.x + box.size.width / 2 - 40, box.origin.y + box.size.height / 2 - 60);
  EXPECT_NEAR(centre.g, 199 / 255.0, 0.03);  // the green disc
  EXPECT_LT(centre.r, 0.3);
  // With the main bundle also pointing at the empty home there is no image, and the same point
  // stays on the white page.
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(services.home()));
  ScreenHost without(View(SuccessImageComponent{}), {.size = phone});
  EXPECT_GT(without.pixel(box.origin.x + box.size.width / 2 - 40, box.origin.y + box.size.height / 2 - 60).r, 0.9);
}
