/*
 * Keeps one process-wide ThemeManager that holds the current theme and SDK configuration and
 * passes settings on to ColorManager, LocalizationManager and ImageOverrideManager. setTheme and
 * setSDKConfiguration apply a value first and only then validate it, so problems are logged but
 * never block the change; initialize runs the two in that order. Text, locale and image calls
 * forward to the other managers' shared instances, while colours and fonts come from the current
 * theme.
 */
#include "quellora/ThemeManager.h"

#include <mutex>

#include "customization/ImageOverrideManager.h"
#include "quellora/LocalizationManager.h"
#include "platform/foundation/Console.h"
#include "theme/ColorManager.h"
#include "quellora/DefaultTheme.h"
#include "quellora/EnhancedTheme.h"

namespace Quellora {

namespace {
// Guards only the creation and replacement of `instance`; it is not held while the manager is
// used.
std::mutex instanceMutex;
std::unique_ptr<ThemeManager> instance;

// ["a", "b"]
std::string listForm(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", \"" : "\"") + texts[i] + "\"";
  return out + "]";
}
}  // namespace

ThemeManager& ThemeManager::shared() {
  std::lock_guard lock(instanceMutex);
  // Built lazily on the first call; the constructor runs with the lock held.
  if (!instance) instance.reset(new ThemeManager());
  return *instance;
}

void ThemeManager::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  // Destroys the old manager, so any reference earlier obtained from shared() must not be used
  // afterwards.
  instance.reset(new ThemeManager());
}

// Starts on DefaultTheme. The shared() calls create the localization and image managers now, under
// instanceMutex, so neither may call ThemeManager::shared() while being built, or the
// non-recursive mutex would deadlock.
ThemeManager::ThemeManager() : currentTheme(std::make_shared<const DefaultTheme>(), *this) {
  LocalizationManager::shared();
  ImageOverrideManager::shared();
}

void ThemeManager::setTheme(const EnhancedSDKThemeConfiguration& configuration) {
  // The theme, the stored configuration and ColorManager's copy are all set before validation
  // runs.
  currentTheme.set(std::make_shared<const EnhancedTheme>(configuration));
  currentConfiguration.set(configuration);
  ColorManager::shared().setEnhancedTheme(configuration);
  platform::print("🎨 ThemeManager: Theme updated to '" + configuration.brandName + "'");
  const auto problems = configuration.validate();
  platform::print(problems.empty() ? std::string("✅ Theme validation passed")
                                   : "⚠️ Theme validation issues: " + listForm(problems));
}

void ThemeManager::setTheme(std::shared_ptr<const AppTheme> theme) {
  // A null theme is ignored; print returns void, so returning its call just logs and exits.
  if (!theme) return platform::print("⚠️ ThemeManager: No theme given; keeping the current one");
  // Read before the move below, which leaves `theme` empty. ColorManager is not updated on this
  // path.
  auto configuration = theme->enhancedConfiguration();
  currentTheme.set(std::move(theme));
  currentConfiguration.set(std::move(configuration));
  platform::print("🎨 ThemeManager: Theme updated");
}

void ThemeManager::setSDKConfiguration(const SDKConfiguration& configuration) {
  sdkConfiguration.set(configuration);
  // Image overrides are forwarded only when given; without them the image manager keeps its
  // earlier configuration.
  if (configuration.imageOverrides) ImageOverrideManager::shared().setConfiguration(*configuration.imageOverrides);
  auto& localization = LocalizationManager::shared();
  // An empty map leaves earlier localization overrides in place rather than clearing them; the
  // logging flag, by contrast, is always applied.
  if (!configuration.localizationOverrides.empty()) localization.setOverrides(configuration.localizationOverrides);
  localization.setLogging(configuration.enableLogging);
  platform::print("⚙️ ThemeManager: SDK configuration updated");
  const auto problems = configuration.validate();
  platform::print(problems.empty() ? std::string("✅ SDK configuration validation passed")
                                   : "⚠️ SDK configuration validation issues: " + listForm(problems));
}

void ThemeManager::initialize(const EnhancedSDKThemeConfiguration& theme, const SDKConfiguration& configuration) {
  // Theme first, then SDK configuration; the log lines below read from the arguments, not from
  // stored state.
  setTheme(theme);
  setSDKConfiguration(configuration);
  platform::print("🚀 ThemeManager: SDK initialized");
  platform::print("   Brand: " + theme.brandName);
  platform::print("   Environment: " + std::string(caseName(configuration.environment)));
  platform::print("   Client ID: " + std::to_string(configuration.clientId));
}

std::string ThemeManager::text(const std::string& key, const std::string& fallback) const {
  return LocalizationManager::shared().string(key, fallback);
}

std::string ThemeManager::text(const std::string& key, const std::string& fallback,
                               const std::vector<platform::FormatArgument>& arguments) const {
  return LocalizationManager::shared().string(key, fallback, arguments);
}

void ThemeManager::setLocale(const platform::Locale& locale) { LocalizationManager::shared().setLocale(locale); }
platform::Locale ThemeManager::currentLocale() const { return LocalizationManager::shared().currentLocale.value(); }
std::string ThemeManager::currentLanguageCode() const {
  return LocalizationManager::shared().currentLanguageCode.value();
}

platform::ui::Color ThemeManager::color(ColorType type) const {
  // Taken from whichever theme is current at the call, DefaultTheme until setTheme runs.
  const SDKColorScheme scheme = currentTheme.value()->colorScheme();
  switch (type) {
    case ColorType::primary: return scheme.primaryColor();
    case ColorType::secondary: return scheme.secondaryColor();
    case ColorType::background: return scheme.backgroundColor();
    case ColorType::surface: return scheme.surfaceColor();
    case ColorType::error: return scheme.errorColor();
    case ColorType::success: return scheme.successColor();
    case ColorType::warning: return scheme.warningColor();
  }
  // Reached only for a value outside the listed cases; primary is the fallback.
  return scheme.primaryColor();
}

platform::ui::Font ThemeManager::font(FontType type) const {
  const SDKTypography typography = currentTheme.value()->typography();
  switch (type) {
    case FontType::headlineLarge: return typography.getHeadlineLargeFont();
    case FontType::headlineMedium: return typography.getHeadlineMediumFont();
    case FontType::titleLarge: return typography.getTitleLargeFont();
    case FontType::bodyLarge: return typography.getBodyLargeFont();
    case FontType::bodyMedium: return typography.getBodyMediumFont();
    case FontType::caption: return typography.getCaptionFont();
  }
  // Same rule: an unlisted value gets the medium body font.
  return typography.getBodyMediumFont();
}

std::optional<std::string> ThemeManager::imageOverride(const std::string& key) const {
  const auto configuration = sdkConfiguration.value();
  if (!configuration || !configuration->imageOverrides) return std::nullopt;
  const auto& custom = configuration->imageOverrides->customOverrides;
  if (auto it = custom.find(key); it != custom.end()) return it->second;
  return std::nullopt;
}

bool ThemeManager::hasImageOverrides() const {
  const auto configuration = sdkConfiguration.value();
  // Needs a stored SDK configuration with image overrides, then follows
  // SDKImageOverrides::hasOverrides, which checks only four slots and the custom map.
  return configuration && configuration->imageOverrides && configuration->imageOverrides->hasOverrides();
}

void ThemeManager::loadImage(const std::string& key, ImageLoader::Completion completion) {
  ImageOverrideManager::shared().loadImage(key, std::move(completion));
}
ImageLoader::Image ThemeManager::loadImageAsync(const std::string& key) {
  return ImageOverrideManager::shared().loadImageAsync(key);
}
void ThemeManager::preloadImages() { ImageOverrideManager::shared().preloadImages(); }
double ThemeManager::imagePreloadProgress() const { return ImageOverrideManager::shared().preloadProgress.value(); }
bool ThemeManager::isPreloadingImages() const { return ImageOverrideManager::shared().isPreloading.value(); }
void ThemeManager::clearImageCache(std::function<void(bool)> completion) {
  ImageOverrideManager::shared().clearCache(std::move(completion));
}
void ThemeManager::getImageCacheStatistics(std::function<void(CacheStatistics)> completion) {
  ImageOverrideManager::shared().getCacheStatistics(std::move(completion));
}

std::string ThemeManager::getDebugInfo() const {
  std::string text = "Theme Manager Debug Info:\n\nCurrent Theme:";
  // Reported as the legacy theme whenever no enhanced configuration is stored.
  if (const auto configuration = currentConfiguration.value()) {
    text += "\n" + configuration->debugDescription();
  } else {
    text += "\n- Using legacy theme";
  }
  if (const auto configuration = sdkConfiguration.value()) {
    text += "\n\nSDK Configuration:\n" + configuration->debugDescription();
  }
  return text;
}

EnhancedSDKThemeConfiguration ThemeManager::getCurrentThemeConfig() const {
  if (auto configuration = currentConfiguration.value()) return *configuration;
  return createDefaultTheme();
}

EnhancedSDKThemeConfiguration ThemeManager::createDefaultTheme() {
  // A theme ColorManager already holds wins; only without one is a fresh default with the
  // "Quellora" brand, no logo and the default colour scheme built.
  if (auto held = ColorManager::shared().getCurrentEnhancedTheme()) return *held;
  EnhancedSDKThemeConfiguration theme;
  theme.brandName = "Quellora";
  theme.brandLogo = std::nullopt;
  theme.colorScheme = ColorManager::createDefaultQuelloraTheme().colorScheme;
  return theme;
}

void ThemeManager::printDebugInfo() const { platform::print(getDebugInfo()); }

}  // namespace Quellora
