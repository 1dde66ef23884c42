/*
 * Tests for the shared ThemeManager singleton. They cover how a theme configuration and an app
 * theme object reach the colour manager and the screens, and how an SDK configuration is forwarded
 * to the image override and localization managers. They also check debug output, built-in
 * defaults, colour, font and locale lookups, and injection of the manager into rendered views.
 * Each test starts and ends with every shared singleton reset. Console output is captured so that
 * exact log lines can be compared.
 */
#include "quellora/ThemeManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImageOverrideManager.h"
#include "customization/ImagePreloader.h"
#include "customization/ThemeManagerKey.h"
#include "quellora/LocalizationManager.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"
#include "quellora/DefaultTheme.h"
#include "quellora/EnhancedTheme.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {

// Fixture that isolates each test from the process-wide managers and gives helpers for the shared
// instance, a sample configuration and captured stdout.
class ThemeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Resets the image layer, the localization manager, the colour manager and the theme manager. It
  // runs both before and after each test, so a theme, override or logging flag set in one test
  // cannot reach the next.
  static void reset() {
    Quellora::testing::resetImageLayer();
    LocalizationManager::resetForTesting();
    ColorManager::resetForTesting();
    ThemeManager::resetForTesting();
  }
  // Always the process-wide instance, so each call in a test sees the state left by the calls
  // before it.
  ThemeManager& manager() { return ThemeManager::shared(); }
  // A sandbox configuration with client id 77. That id and the environment name reappear in the
  // initialize log. The key's text must never appear in debug info.
  static SDKConfiguration configuration() {
    SDKConfiguration c("sk_live_verysecretvalue", Environment::sandbox);
    c.clientId = 77;
    return c;
  }
  // Runs `action` and returns what it printed.
  static std::string printed(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
  }
  Quellora::testing::TestServices services;
};

TEST_F(ThemeManagerTest, ConfigurationThemeReachesTheScreensAppThemeDoesNot) {
  const auto purple = EnhancedSDKThemeConfiguration::darkPurple();
  // A configuration is pushed to the colour manager and validated, which produces the update line
  // followed by the validation line.
  const std::string out = printed([&] { manager().setTheme(purple); });
  EXPECT_EQ(ColorManager::shared().currentColorScheme.value(), purple.colorScheme);
  EXPECT_NE(out.find("🎨 ThemeManager: Theme updated to '" + purple.brandName + "'\n✅ Theme validation passed\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(manager().currentConfiguration.value(), purple);

  const auto blue = EnhancedSDKThemeConfiguration::lightBlue();
  // An app theme object is logged with a shorter line, is not validated and does not touch the
  // colour manager. It still replaces currentConfiguration.
  const std::string appOut = printed([&] { manager().setTheme(std::make_shared<const EnhancedTheme>(blue)); });
  EXPECT_EQ(appOut, "🎨 ThemeManager: Theme updated\n");  // no validation line, no colour manager lines
  EXPECT_EQ(manager().currentConfiguration.value(), blue);
  EXPECT_EQ(ColorManager::shared().currentColorScheme.value(), purple.colorScheme);  // screens unchanged

  // A DefaultTheme carries no configuration, so currentConfiguration becomes empty and debug info
  // reports the legacy theme.
  printed([&] { manager().setTheme(std::make_shared<const DefaultTheme>()); });
  EXPECT_FALSE(manager().currentConfiguration.value());
  EXPECT_NE(manager().getDebugInfo().find("Current Theme:\n- Using legacy theme"), std::string::npos);
  // getCurrentThemeConfig falls back to what the colour manager still holds, which is the purple
  // scheme pushed first.
  EXPECT_EQ(manager().getCurrentThemeConfig(), purple);  // held by the colour manager

  // A null theme only prints a warning. Both the stored theme and colour lookups keep answering
  // from the previous theme.
  const auto kept = manager().currentTheme.value();
  EXPECT_EQ(printed([&] { manager().setTheme(std::shared_ptr<const AppTheme>()); }),
            "⚠️ ThemeManager: No theme given; keeping the current one\n");
  EXPECT_EQ(manager().currentTheme.value(), kept);
  EXPECT_EQ(manager().color(ColorType::primary), kept->colorScheme().primaryColor());
}

// Validation problems are reported but never block the theme. Here the colour manager receives the
// unparseable "nope" primary colour.
TEST_F(ThemeManagerTest, InvalidThemeIsAppliedAndReported) {
  auto bad = EnhancedSDKThemeConfiguration::lightBlue();
  bad.brandName = "";
  bad.colorScheme.primaryColorHex = "nope";
  const std::string out = printed([&] { manager().initialize(bad, configuration()); });
  EXPECT_EQ(ColorManager::shared().currentColorScheme.value().primaryColorHex, "nope");
  const auto problems = bad.validate();
  ASSERT_FALSE(problems.empty());
  // Only the first problem is matched, so adding or reordering later problems does not break this
  // check.
  EXPECT_NE(out.find("⚠️ Theme validation issues: [\"" + problems.front() + "\""), std::string::npos) << out;
  // The initialize summary comes last. Brand is blank because brandName was cleared, and Client ID
  // 77 comes from configuration().
  EXPECT_TRUE(out.ends_with("🚀 ThemeManager: SDK initialized\n   Brand: \n   Environment: sandbox\n   Client ID: 77\n"))
      << out;
  EXPECT_TRUE(manager().sdkConfiguration.value().has_value());
}

// setSDKConfiguration hands image overrides to ImageOverrideManager and texts to
// LocalizationManager, and the theme manager's own text and image lookups read through them.
TEST_F(ThemeManagerTest, ConfigurationForwardsToBothManagers) {
  auto first = configuration();
  first.imageOverrides = Quellora::testing::usualOverrides();
  first.imageOverrides->customOverrides = {{"hero", "hero_asset"}};
  first.imageOverrides->brandLogo = "logo_asset";
  first.localizationOverrides = {{"welcome_title", "Howdy"}};
  first.enableLogging = true;
  printed([&] { manager().setSDKConfiguration(first); });
  EXPECT_EQ(ImageOverrideManager::shared().configuration.value(), first.imageOverrides);
  EXPECT_EQ(LocalizationManager::shared().welcomeTitle(), "Howdy");
  EXPECT_EQ(manager().text("welcome_title", "x"), "Howdy");
  EXPECT_EQ(manager().imageOverride("hero"), "hero_asset");
  // brandLogo is set, yet this lookup reads only the custom overrides map.
  EXPECT_FALSE(manager().imageOverride("brand_logo"));  // named slots are not read here
  EXPECT_TRUE(manager().hasImageOverrides());

  // No image overrides and no texts leave the earlier ones; logging off still goes through.
  auto second = configuration();
  // An empty key makes this configuration invalid. It also carries no overrides and no texts.
  second.apiKey = "";
  const std::string out = printed([&] { manager().setSDKConfiguration(second); });
  // An absent overrides value or texts value does not clear what the managers were given before.
  EXPECT_EQ(ImageOverrideManager::shared().configuration.value(), first.imageOverrides);
  EXPECT_EQ(LocalizationManager::shared().welcomeTitle(), "Howdy");
  // Because logging is off, only the update line and the validation issue are printed.
  EXPECT_EQ(out, "⚙️ ThemeManager: SDK configuration updated\n⚠️ SDK configuration validation issues: [\"API key is required\"]\n");
  // The logging flag did reach LocalizationManager, so a missing key prints nothing now.
  EXPECT_EQ(printed([] { LocalizationManager::shared().string("nowhere", std::nullopt); }), "");
  // Returns false although ImageOverrideManager still holds the first overrides, so the answer
  // follows the stored SDK configuration, not that manager.
  EXPECT_FALSE(manager().hasImageOverrides());
  // The configuration is stored even though validation failed.
  EXPECT_EQ(manager().sdkConfiguration.value(), second);  // stored although invalid
}

// The texts are handed over before the logging flag. The first call therefore logs nothing from
// LocalizationManager, and the second, with the flag already on, logs the one override it sets.
TEST_F(ThemeManagerTest, TextsReachTheManagerBeforeItsLoggingFlag) {
  auto c = configuration();
  c.localizationOverrides = {{"a", "1"}};
  c.enableLogging = true;
  EXPECT_EQ(printed([&] { manager().setSDKConfiguration(c); }).find("LocalizationManager"), std::string::npos);
  c.localizationOverrides = {{"b", "2"}};
  EXPECT_NE(printed([&] { manager().setSDKConfiguration(c); }).find("📝 LocalizationManager: Set 1 overrides"),
            std::string::npos);
}

TEST_F(ThemeManagerTest, DebugInfoNamesTheKeyOnlyAsSet) {
  printed([&] {
    manager().setTheme(EnhancedSDKThemeConfiguration::quelloraDefault());
    manager().setSDKConfiguration(configuration());
  });
  const std::string info = manager().getDebugInfo();
  EXPECT_TRUE(info.starts_with("Theme Manager Debug Info:\n\nCurrent Theme:\n"));
  // The section heading is followed by the configuration's own description, which starts with the
  // same words. The key is shown only as "set".
  EXPECT_NE(info.find("\n\nSDK Configuration:\nSDK Configuration:\n- API Key: set\n"), std::string::npos) << info;
  // No prefix of the key text may appear anywhere in the debug info.
  EXPECT_EQ(info.find("sk_l"), std::string::npos);
  // printDebugInfo prints exactly getDebugInfo's text plus a newline.
  EXPECT_EQ(printed([&] { manager().printDebugInfo(); }), info + "\n");
}

TEST_F(ThemeManagerTest, DefaultsColoursFontsAndEnvironment) {
  // With no enhanced theme held, getCurrentThemeConfig has to build the default configuration.
  printed([] { ColorManager::shared().clearEnhancedTheme(); });
  const auto built = manager().getCurrentThemeConfig();
  EXPECT_EQ(built.brandName, "Quellora");
  EXPECT_EQ(built.colorScheme.primaryColorHex, "#FFFFFF");
  EXPECT_EQ(built.colorScheme.backgroundColorHex, "#22354D");
  EXPECT_EQ(built.colorScheme.secondaryColorHex, "#F58220");
  EXPECT_EQ(built.colorScheme.primaryButtonColorHex, "#F58220");
  EXPECT_FALSE(built.colorScheme.tertiaryColorHex);
  // The full default scheme: white on dark blue with orange accents. The optional tertiary colour
  // stays unset.
  const SDKColorScheme kit{.primaryColorHex = "#FFFFFF",
                           .secondaryColorHex = "#F58220",
                           .backgroundColorHex = "#22354D",
                           .surfaceColorHex = "#22354D",
                           .onPrimaryColorHex = "#22354D",
                           .onSecondaryColorHex = "#FFFFFF",
                           .onBackgroundColorHex = "#FFFFFF",
                           .onSurfaceColorHex = "#FFFFFF",
                           .primaryButtonColorHex = "#F58220",
                           .primaryButtonTextColorHex = "#FFFFFF",
                           .secondaryButtonColorHex = "#F58220",
                           .secondaryButtonTextColorHex = "#FFFFFF"};
  EXPECT_EQ(built.colorScheme, kit);
  // Building the default does not push it into the colour manager.
  EXPECT_FALSE(ColorManager::shared().getCurrentEnhancedTheme());  // only built, not pushed
  EXPECT_FALSE(manager().hasImageOverrides());
  EXPECT_FALSE(manager().imageOverride("x"));

  const auto purple = EnhancedSDKThemeConfiguration::darkPurple();
  printed([&] { manager().setTheme(purple); });
  const auto& s = purple.colorScheme;
  EXPECT_EQ(manager().color(ColorType::primary), s.primaryColor());
  EXPECT_EQ(manager().color(ColorType::secondary), s.secondaryColor());
  EXPECT_EQ(manager().color(ColorType::background), s.backgroundColor());
  EXPECT_EQ(manager().color(ColorType::surface), s.surfaceColor());
  EXPECT_EQ(manager().color(ColorType::error), s.errorColor());
  EXPECT_EQ(manager().color(ColorType::success), s.successColor());
  EXPECT_EQ(manager().color(ColorType::warning), s.warningColor());
  const auto& t = purple.typography;
  EXPECT_EQ(manager().font(FontType::headlineLarge), t.getHeadlineLargeFont());
  EXPECT_EQ(manager().font(FontType::headlineMedium), t.getHeadlineMediumFont());
  EXPECT_EQ(manager().font(FontType::titleLarge), t.getTitleLargeFont());
  EXPECT_EQ(manager().font(FontType::bodyLarge), t.getBodyLargeFont());
  EXPECT_EQ(manager().font(FontType::bodyMedium), t.getBodyMediumFont());
  EXPECT_EQ(manager().font(FontType::caption), t.getCaptionFont());

  // The language code is the part of "pt_BR" before the underscore. The full identifier is kept as
  // given.
  manager().setLocale({"pt_BR"});
  EXPECT_EQ(manager().currentLanguageCode(), "pt");
  EXPECT_EQ(manager().currentLocale().identifier, "pt_BR");

  // The probe view asks its render context for the theme manager, and the host must show "shared"
  // exactly once. This proves sdkThemedEnvironment injects the singleton itself.
  struct Probe {
    View body(Ctx& ctx) const { return Text::verbatim(&themeManager(ctx) == &ThemeManager::shared() ? "shared" : "other"); }
  };
  ScreenHost host(sdkThemedEnvironment(View(Probe{})));
  EXPECT_EQ(host.find(byText("shared")).count(), 1u);
}

}  // namespace
