/*
 * Tests SplashView and IntroLogoSplashView on a simulated clock: when their completion callback
 * fires, what they do to the stored "displaySplashScreen" flag, and how they are laid out and
 * drawn. Each test gets a fresh TestServices. Its clock and user defaults are what the hosts and
 * storedFlag use. Screens are driven with runUntilIdle and then advance by seconds, and the
 * completion count is checked at the edges of the two-second window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/auth/IntroLogoSplashView.h"
#include "screens/auth/SplashView.h"
#include "theme/ColorManager.h"
#include "testing/support/TestServices.h"
#include "testing/support/RemovableView.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

using testing::Removable;

class SplashScreensTest : public ::testing::Test {
 protected:
  // Returns nullopt both when the key is absent and when it holds something other than a boolean.
  std::optional<bool> storedFlag() const {
    const auto stored = platform::Services::current().userDefaults()->object("displaySplashScreen");
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
  }

  testing::TestServices services;
  // Bumped by the completion callbacks the tests install.
  int completions = 0;
};

// The splash completes exactly at 2.00 s and not at 1.99 s. An absent flag counts as true, so it
// is written as false. Another 10 s gives no second call.
TEST_F(SplashScreensTest, SplashEndsTwoSecondsAfterItsStateWasMadeAndTogglesTheFlag) {
  SplashView splash;
  splash.onSplashComplete = [this] { ++completions; };
  ScreenHost host(splash);
  host.runUntilIdle();
  host.advance(1.99);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(storedFlag(), std::nullopt);
  host.advance(0.01);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(storedFlag(), false);  // absent read as true
  host.advance(10);
  EXPECT_EQ(completions, 1);
}

TEST_F(SplashScreensTest, SplashMadeLongBeforeItIsShownEndsAtOnceAndFlipsAStoredFalse) {
  platform::Services::current().userDefaults()->set("displaySplashScreen", false);
  // Three seconds pass on the services clock before the splash is hosted, which is more than its
  // two seconds. The first idle run completes it and turns the stored false into true.
  SplashView splash;  // its state starts now
  splash.onSplashComplete = [this] { ++completions; };
  services.advance(3s);
  ScreenHost host(splash);
  host.runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(storedFlag(), true);
}

TEST_F(SplashScreensTest, SplashWithoutACallbackStillTogglesTheFlag) {
  // With no callback set, the flag is still written and the logo stays on screen.
  ScreenHost host(SplashView{});
  host.runUntilIdle();
  host.advance(2.0);
  EXPECT_EQ(storedFlag(), false);
  EXPECT_EQ(host.find(byId("splashLogo")).count(), 1u);
}

TEST_F(SplashScreensTest, LogoSplashCallsBackTwoSecondsAfterEachAppearanceAndNeverAfterLeaving) {
  auto shown = std::make_shared<Binding<bool>>();
  // The Removable binding adds and removes the splash. Every time it appears, a new two-second
  // timer starts.
  ScreenHost host(Removable{shown, IntroLogoSplashView({}, [this] { ++completions; })});
  host.runUntilIdle();
  host.advance(1.99);
  EXPECT_EQ(completions, 0);
  host.advance(0.01);
  EXPECT_EQ(completions, 1);

  shown->set(false);  // hidden, then shown again: a new appearance
  host.runUntilIdle();
  host.advance(0.5);
  shown->set(true);
  host.runUntilIdle();
  host.advance(1.99);
  EXPECT_EQ(completions, 1);
  host.advance(0.01);
  EXPECT_EQ(completions, 2);

  shown->set(false);  // gone again
  host.runUntilIdle();
  shown->set(true);
  host.runUntilIdle();
  host.advance(1.0);
  // Removed one second in, so the pending callback must never fire, even after 5 s more.
  shown->set(false);  // leaves one second into its splash
  host.runUntilIdle();
  host.advance(5.0);
  EXPECT_EQ(completions, 2);
}

TEST_F(SplashScreensTest, LogoSplashMakesItsModelOnceAndDefaultsToNoCallback) {
  int made = 0;
  // The factory is called once even though the host runs and advances 3 s. The nullptr callback
  // must be tolerated.
  ScreenHost host(IntroLogoSplashView(
      [&made] {
        ++made;
        return std::make_shared<IntroLogoSplashViewModel>();
      },
      nullptr));
  host.runUntilIdle();
  host.advance(3.0);
  EXPECT_EQ(made, 1);
  ScreenHost plain(IntroLogoSplashView{});
  plain.runUntilIdle();
  plain.advance(3.0);  // nothing to call, nothing fails
  const auto logo = plain.find(byId("splashLogo")).one().frame();
  EXPECT_NEAR(logo.size.width, 272.5,
              0.1);  // 260 design points on a 393-point screen
  EXPECT_NEAR(logo.size.height, 223.1, 0.1);
}

// The gradient reaches the top and bottom edges of the screen, under the safe areas.
TEST_F(SplashScreensTest, BothSplashesCoverTheWholeScreen) {
  // components() may be empty, which is why the test asserts before comparing channels.
  const auto gradientTop = ColorManager::shared().getGradientColors()[0].components();
  ASSERT_TRUE(gradientTop);
  for (const View& splash : {View(SplashView{}), View(IntroLogoSplashView{})}) {
    ScreenHost host(splash);
    host.runUntilIdle();
    // (2, 2) sits under the top safe area, so matching the gradient's first color shows that the
    // gradient reaches the top edge.
    const ColorComponents top = host.pixel(2, 2);
    EXPECT_NEAR(top.r, gradientTop->r, 0.05);
    EXPECT_NEAR(top.g, gradientTop->g, 0.05);
    EXPECT_NEAR(top.b, gradientTop->b, 0.05);
    // White would sum to about 3, so a total under 2.5 shows that something other than the white
    // background fills the bottom.
    const ColorComponents bottom = host.pixel(2, 850);
    EXPECT_LT(bottom.r + bottom.g + bottom.b, 2.5) << "the white system background shows at the bottom";
  }
}

}  // namespace
}  // namespace Quellora
