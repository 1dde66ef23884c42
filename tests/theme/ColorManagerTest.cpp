/*
 * Checks the shared ColorManager: the theme it starts with, the order in which it notifies
 * subscribers and prints when a theme is set, how it reverts to the default, how it picks gradient
 * colours, and how it behaves when two threads use it at once. Every test works on the one shared
 * instance through the fixture's reference. The fixture resets that instance before and after each
 * test, so no test sees another's theme, flag or scheme.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "theme/ColorManager.h"
#include "theme/HexColor.h"

namespace Quellora {
namespace {

class ColorManagerTest : public ::testing::Test {
 protected:
  // Resetting on both sides means the order in which gtest runs the tests makes no difference to
  // what the manager holds.
  void SetUp() override { ColorManager::resetForTesting(); }
  void TearDown() override { ColorManager::resetForTesting(); }
  // This reference is bound when the fixture object is built, which is before SetUp runs. Every
  // test reaches the manager through it.
  ColorManager& manager = ColorManager::shared();
};

// Primary #101010 and secondary #202020 are fixed here. The exact log line expected in
// PublishesBeforeItStores depends on these two values.
EnhancedSDKThemeConfiguration hostTheme(std::string brand, std::string background) {
  return EnhancedSDKThemeConfiguration::forBrand(std::move(brand), "#101010", "#202020", std::move(background));
}

// createDefaultQuelloraTheme gives a different theme from the quelloraDefault preset: it has its
// own title weight, icon colours, button text colour and custom texts. The manager starts out
// holding it with the enhanced flag already true.
TEST_F(ColorManagerTest, StartsWithItsOwnDefaultTheme) {
  const auto defaultTheme = ColorManager::createDefaultQuelloraTheme();
  EXPECT_TRUE(manager.isUsingEnhancedTheme.value());
  EXPECT_EQ(manager.getCurrentEnhancedTheme(), defaultTheme);
  EXPECT_EQ(manager.getCurrentScheme(), defaultTheme.colorScheme);
  EXPECT_NE(defaultTheme, EnhancedSDKThemeConfiguration::quelloraDefault());
  EXPECT_EQ(defaultTheme.typography.titleWeight, "semibold");
  EXPECT_EQ(defaultTheme.iconTheme.disabledIconColorHex, "#ADB5BD");
  EXPECT_EQ(defaultTheme.iconTheme.statusInactiveIconColorHex, "#F58220");
  EXPECT_EQ(defaultTheme.colorScheme.secondaryButtonTextColorHex, "#FFFFFF");
  EXPECT_TRUE(defaultTheme.textContent.hasCustomText());
  EXPECT_EQ(defaultTheme.textContent.verificationSuccessTitle, "Verification Complete");
  EXPECT_TRUE(defaultTheme.isValid());

  // The default gradient: the surface variant is absent, so both stops are the background.
  const auto gradient = manager.getGradient();
  // Besides the two equal stops, the gradient runs diagonally from point (0,0) to point (1,1).
  ASSERT_EQ(gradient.stops.size(), 2u);
  EXPECT_EQ(gradient.stops[0].color, colorFromHex("#22354D"));
  EXPECT_EQ(gradient.stops[1].color, colorFromHex("#22354D"));
  EXPECT_EQ(gradient.start, (platform::ui::Point{0, 0}));
  EXPECT_EQ(gradient.end, (platform::ui::Point{1, 1}));
}

// setEnhancedTheme writes the flag and then the scheme, and each write fires objectWillChange. The
// flag is already true from the default theme, yet its write still publishes. The scheme's
// will-change hook runs while the old #22354D can still be read, and the changed subscribers then
// receive #303030.
TEST_F(ColorManagerTest, PublishesBeforeItStores) {
  const auto theme = hostTheme("Host", "#303030");
  std::vector<std::string> events;
  auto willChange = manager.currentColorScheme.subscribeWillChange(
      [&] { events.push_back("will change from " + manager.getCurrentScheme().backgroundColorHex); });
  auto objectWillChange = manager.objectWillChange().subscribe([&] { events.push_back("object will change"); });
  auto changed = manager.currentColorScheme.subscribe(
      [&](const SDKColorScheme& scheme) { events.push_back("changed to " + scheme.backgroundColorHex); });

  // The printed lines are captured so their exact text can be compared: brand, background, and the
  // primary and secondary set by hostTheme.
  testing::internal::CaptureStdout();
  manager.setEnhancedTheme(theme);
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(events, (std::vector<std::string>{"object will change",  // the flag
                                              "will change from #22354D", "object will change", "changed to #303030"}));
  EXPECT_EQ(printed,
            "🎨 ColorManager: Enhanced theme applied: Host\n   Background: #303030\n   Primary: #101010\n"
            "   Secondary: #202020\n");
  // Both the scheme and the whole theme are stored, not only the colours.
  EXPECT_EQ(manager.getCurrentScheme(), theme.colorScheme);
  EXPECT_EQ(manager.getCurrentEnhancedTheme(), theme);
  EXPECT_TRUE(manager.isUsingEnhancedTheme.value());
}

// The loop clears twice, so the second clear finds no theme held. It must still print, leave no
// theme held, set the flag to false and yield the default scheme, compared each time with a newly
// built default.
TEST_F(ColorManagerTest, ClearRevertsToAFreshDefaultScheme) {
  manager.setEnhancedTheme(hostTheme("Host", "#303030"));
  for (int call = 0; call < 2; ++call) {
    testing::internal::CaptureStdout();
    manager.clearEnhancedTheme();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "🎨 ColorManager: Reverted to default theme\n");
    EXPECT_EQ(manager.getCurrentEnhancedTheme(), std::nullopt);
    EXPECT_FALSE(manager.isUsingEnhancedTheme.value());
    EXPECT_EQ(manager.getCurrentScheme(), ColorManager::createDefaultQuelloraTheme().colorScheme);
  }
}

// While a theme is held and the flag is true, getGradientColors reads the held theme's background
// (#303030) and surface variant (#404040). It ignores the #505050 scheme written straight into
// currentColorScheme, even though getCurrentScheme returns that scheme.
TEST_F(ColorManagerTest, GradientFollowsTheHeldThemeWhileItIsInForce) {
  auto theme = hostTheme("Host", "#303030");
  theme.colorScheme.surfaceVariantColorHex = "#404040";
  manager.setEnhancedTheme(theme);
  SDKColorScheme written = theme.colorScheme;
  written.backgroundColorHex = "#505050";
  manager.currentColorScheme.set(written);
  EXPECT_EQ(manager.getCurrentScheme().backgroundColorHex, "#505050");
  EXPECT_EQ(manager.getGradientColors()[0], colorFromHex("#303030"));
  EXPECT_EQ(manager.getGradientColors()[1], colorFromHex("#404040"));

  // The theme is still held, but with the flag false the gradient follows the current scheme
  // instead.
  manager.isUsingEnhancedTheme.set(false);
  EXPECT_EQ(manager.getGradientColors()[0], colorFromHex("#505050"));

  // The flag is set true again before clearing, so the last check shows the effect of clear and
  // not of a false flag.
  manager.isUsingEnhancedTheme.set(true);
  manager.clearEnhancedTheme();
  manager.currentColorScheme.set(written);
  EXPECT_EQ(manager.getGradientColors()[0], colorFromHex("#505050"));
}

// Primary and background are both #101010, which fails the contrast rule, yet setEnhancedTheme
// applies the theme without checking it.
TEST_F(ColorManagerTest, UnvalidatedThemesAreApplied) {
  auto theme = hostTheme("Same", "#101010");
  ASSERT_FALSE(theme.isValid());
  manager.setEnhancedTheme(theme);
  EXPECT_EQ(manager.getCurrentScheme().backgroundColorHex, "#101010");
}

// Run under ThreadSanitizer by the quellora_theme_tsan_tests target.
TEST_F(ColorManagerTest, WorkerAndMainThreadCallsAreRaceFree) {
  // The main thread keeps reading all three getters until the worker raises this flag. It only
  // checks that each value is well formed, because the worker may be midway through any round.
  std::atomic<bool> done = false;
  std::atomic<int> observed = 0;
  auto subscription = manager.currentColorScheme.subscribe([&](const SDKColorScheme&) { ++observed; });
  std::thread worker([&] {
    // Rounds 0, 3, …, 198 also clear, which makes 67 clears out of 200 rounds.
    for (int round = 0; round < 200; ++round) {
      manager.setEnhancedTheme(hostTheme("Worker" + std::to_string(round), "#303030"));
      if (round % 3 == 0) manager.clearEnhancedTheme();
    }
    manager.setEnhancedTheme(hostTheme("Last", "#0A0B0C"));
    done = true;
  });
  // The worker's many log lines go into the capture. They are thrown away after the join, so they
  // never reach the test output.
  testing::internal::CaptureStdout();
  while (!done) {
    const auto scheme = manager.getCurrentScheme();
    const auto colors = manager.getGradientColors();
    const auto held = manager.getCurrentEnhancedTheme();
    EXPECT_FALSE(scheme.backgroundColorHex.empty());
    // This check on alpha only forces the gradient read to happen; any parsed colour passes it.
    EXPECT_GE(colors[0].a, 0);
    if (held) {
      EXPECT_FALSE(held->brandName.empty());
    }
  }
  worker.join();
  testing::internal::GetCapturedStdout();
  // A change made on the worker is seen by the next read here.
  EXPECT_EQ(manager.getCurrentScheme().backgroundColorHex, "#0A0B0C");
  EXPECT_EQ(manager.getCurrentEnhancedTheme()->brandName, "Last");
  EXPECT_EQ(manager.getGradientColors()[0], colorFromHex("#0A0B0C"));
  // Each set and each clear notifies changed subscribers once: 200 sets + 67 clears + the final
  // set = 268.
  EXPECT_EQ(observed.load(), 200 + 67 + 1);
}

}  // namespace
}  // namespace Quellora
