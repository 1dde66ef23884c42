/*
 * Checks how ImageOverlay and TextOverlay render, using layout frames, drawn bounds and pixel
 * colours. onWhite puts the content in a fixed frame offset 100 points from the top-leading corner
 * over a white background that ignores the safe area. The insets are empty as well, so pixel
 * coordinates in the tests are screen points, with the content starting at (100, 100).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "components/MediaOverlays.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
// The content spans 100 to 100 + width across and 100 to 100 + height down. The pixel probes below
// rely on this.
View onWhite(View content, double width, double height) {
  return View(Color::white())
      .overlay(View(std::move(content)).frame({.width = width, .height = height}).padding(EdgeInsets{100, 100, 0, 0}),
               Alignment::topLeading())
      .ignoresSafeArea();
}

class MediaOverlaysTest : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};
}  // namespace

TEST_F(MediaOverlaysTest, ImageOverlayFitsTheSymbolOnTwoDarkTilesAtScaleOne) {
  // The overlay gets a 200-by-200 square at (100, 100), so its centre is at x = 200.
  ScreenHost host(onWhite(View(ImageOverlay{}), 200, 200), {.size = Size{393, 852}, .insets = EdgeInsets{}});
  const NodeRef symbol = host.find(byImage("rectangle.landscape.rotate")).one();
  const Rect box = symbol.frame();
  // Two default paddings of 16 on each side leave 136 points; the symbol keeps its proportions.
  EXPECT_NEAR(std::max(box.size.width, box.size.height), 136, 0.5);
  // The symbol is centred horizontally: 100 + 200 / 2 = 200.
  EXPECT_NEAR(box.origin.x + box.size.width / 2, 200, 0.5);
  // A tolerance of 1e-6 treats drawn and laid-out boxes as equal only when no transform moved or
  // scaled the symbol.
  auto sameAsLaidOut = [&](const Rect& drawn) {
    return std::abs(drawn.size.width - box.size.width) < 1e-6 && std::abs(drawn.size.height - box.size.height) < 1e-6 &&
           std::abs(drawn.origin.x - box.origin.x) < 1e-6 && std::abs(drawn.origin.y - box.origin.y) < 1e-6;
  };
  EXPECT_TRUE(sameAsLaidOut(symbol.drawnBounds())) << "no scale, no motion";
  // Half a second later the box is still unchanged, so no animation moves the symbol.
  host.advance(0.5);
  EXPECT_TRUE(sameAsLaidOut(host.find(byImage("rectangle.landscape.rotate")).one().drawnBounds()));
  // Outer frame: 40 % black over white; inner tile: 80 % black over that.
  EXPECT_NEAR(host.pixel(108, 150).r, 0.6, 0.03);
  // 24 points inside lies in the inner tile: 80 % black leaves 0.2 of the 0.6 beneath, about 0.12.
  EXPECT_NEAR(host.pixel(124, 150).r, 0.6 * 0.2, 0.03);
}

TEST_F(MediaOverlaysTest, TextOverlayIsOpaqueAndShrinksInsteadOfTruncating) {
  {
    // With empty text, the centre (100 + 120 / 2 = 160) is drawn near-black and fully opaque. The
    // overlay's background covers the white.
    ScreenHost host(onWhite(View(TextOverlay{""}), 120, 120), {.size = Size{393, 852}, .insets = EdgeInsets{}});
    const ColorComponents centre = host.pixel(160, 160);
    EXPECT_LT(centre.r + centre.g + centre.b, 0.05);
    EXPECT_EQ(centre.a, 1);
  }
  const std::string message = "Please turn your device to landscape to continue scanning the document";
  // A long message in a 160-by-110 frame must wrap and shrink, rather than lose text to an
  // ellipsis.
  ScreenHost host(onWhite(View(TextOverlay{message}), 160, 110), {.size = Size{393, 852}, .insets = EdgeInsets{}});
  const NodeRef text = host.find(byText(message)).one();
  ASSERT_TRUE(text.font());
  EXPECT_EQ(text.font()->requestedSize, 17) << "the headline style wins over the 500-point font";
  EXPECT_LT(text.font()->usedSize, 17) << "shrunk to fit";
  EXPECT_FALSE(text.isEllipsized());
  // Shrinking works together with wrapping; the text still spans several lines.
  EXPECT_GT(text.lineCount(), 1);
}
