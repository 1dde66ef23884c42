/*
 * Renders themed screens in a ScreenHost and checks sampled pixel colours against the theme's own
 * colours. The first test builds each preset's screen with presetScreen, saves a snapshot, checks
 * the button's frame and probes points on the background, the fill and a clipped corner. The
 * second draws the shared ColorManager's gradient through ManagedBackground, sets a new theme from
 * a worker thread and expects the redraw once the host has run its main queue. near and show
 * compare and print drawn colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"
#include "theme/HexColor.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using namespace platform::ui;

// Compares only red, green and blue, each within an absolute tolerance (0.03 by default), so alpha
// and small rendering differences are ignored; the expected colour's components are dereferenced
// without a check.
bool near(const ColorComponents& c, const Color& expected, double tolerance = 0.03) {
  const auto e = *expected.components();
  return std::abs(c.r - e.r) <= tolerance && std::abs(c.g - e.g) <= tolerance && std::abs(c.b - e.b) <= tolerance;
}

// std::to_string prints six decimals per channel, e.g. (0.500000, 0.250000, 1.000000), for failure
// messages.
std::string show(const ColorComponents& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A preset's screen: its background under the safe areas and a styled button whose
// fill covers the paddings (so the rounded clip shows at the corners).
View presetScreen(const EnhancedSDKThemeConfiguration& theme) {
  const SDKComponentStyling& styling = theme.componentStyling;
  // The negative padding lays the fill out 32 narrower and 24 shorter than it draws (100 × 48 from
  // 132 × 72), so it reaches over the button style's paddings up to the frame's edges.
  const View fill = View(theme.colorScheme.primaryButtonColor())
                        .frame({.width = 132, .height = 72})
                        .padding(EdgeInsets{-12, -16, -12, -16});
  const View label = ZStack({fill}).frame({.width = 100});
  // Ignoring the safe areas lets the probes at the very top and bottom of the screen land on the
  // background.
  return ZStack({View(theme.colorScheme.backgroundColor()).ignoresSafeArea(),
                 styling.applyButtonStyle(label).testId("button")});
}

TEST(ThemeRender, ButtonStyleOnThePresetBackgrounds) {
  testing::TestServices services;
  for (const auto& theme : {EnhancedSDKThemeConfiguration::quelloraDefault(), EnhancedSDKThemeConfiguration::lightBlue(),
                            EnhancedSDKThemeConfiguration::darkPurple()}) {
    ScreenHost host(presetScreen(theme));
    const std::filesystem::path folder = QUELLORA_SNAPSHOT_DIR;
    std::filesystem::create_directories(folder);
    host.snapshot(folder / ("theme_" + theme.brandName + ".png"));

    const Rect frame = host.find(byId("button")).one().frame();
    EXPECT_EQ(frame.size, (Size{132, 72})) << theme.brandName;  // 48 + 2 × 12 tall
    const double left = frame.origin.x, top = frame.origin.y;
    const Color background = theme.colorScheme.backgroundColor();
    const Color button = theme.colorScheme.primaryButtonColor();
    // 66, 36 is the middle of 132 × 72; x + 6 lies inside the side padding; 0.6, 0.6 is inside the
    // frame but outside the rounded clip, so the background shows there; 40 left of the frame is
    // clear of the button.
    const struct {
      const char* what;
      double x, y;
      Color color;
    } probes[] = {
        {"top of the screen", 20, 5, background},
        {"bottom of the screen", 20, 848, background},
        {"centre of the button", left + 66, top + 36, button},
        {"padding beside the label", left + 6, top + 36, button},
        {"clipped corner", left + 0.6, top + 0.6, background},
        {"far from the button", left - 40, top + 36, background},
    };
    for (const auto& probe : probes) {
      const ColorComponents drawn = host.pixel(probe.x, probe.y);
      EXPECT_TRUE(near(drawn, probe.color)) << theme.brandName << ": " << probe.what << " " << show(drawn);
    }
  }
}

// A screen that draws the colour manager's gradient and redraws when it changes.
struct ManagedBackground {
  View body(Ctx& ctx) const {
    // Observing the shared manager makes the host redraw this body whenever the manager's theme
    // changes.
    ctx.observe(ColorManager::shared());
    return View(ColorManager::shared().getGradient()).ignoresSafeArea();
  }
};

TEST(ThemeRender, AThemeSetOnAWorkerRedrawsThroughTheMainQueue) {
  testing::TestServices services;
  // Starting from a reset manager makes the first gradient independent of earlier tests.
  ColorManager::resetForTesting();
  ScreenHost host(ManagedBackground{});
  EXPECT_TRUE(near(host.pixel(100, 400), colorFromHex("#22354D")));
  std::thread worker([] {
    auto theme = EnhancedSDKThemeConfiguration::forBrand("W", "#101010", "#202020", "#C08040");
    theme.colorScheme.surfaceVariantColorHex = "#C08040";  // a flat gradient
    ColorManager::shared().setEnhancedTheme(theme);
  });
  worker.join();
  // Joining only proves the theme was set; running the host until idle drains what the manager
  // queued on the main queue, which is where the redraw happens.
  host.runUntilIdle();
  EXPECT_TRUE(near(host.pixel(100, 400), colorFromHex("#C08040"))) << show(host.pixel(100, 400));
  // The shared manager is reset again so later tests do not inherit the worker's theme.
  ColorManager::resetForTesting();
}

}  // namespace
}  // namespace Quellora
