#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quellora/AppTheme.h"
#include "quellora/CacheStatistics.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"
#include "quellora/Export.h"
#include "quellora/ImageLoadingError.h"
#include "quellora/SDKConfiguration.h"
#include "quellora/platform/foundation/FormatArgument.h"
#include "quellora/platform/foundation/Locale.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "quellora/platform/ui/Color.h"
#include "quellora/platform/ui/Font.h"

namespace Quellora {

enum class ColorType { primary, secondary, background, surface, error, success, warning };
enum class FontType { headlineLarge, headlineMedium, titleLarge, bodyLarge, bodyMedium, caption };

// The host's entry for its look and configuration: a theme configuration's
// colour scheme goes to ColorManager (what the kit's screens draw with); an
// SDKConfiguration's image overrides, text overrides and logging flag go to
// ImageOverrideManager and LocalizationManager. Everything else asks the current
// theme or those two managers. Runs on the calling thread.
class QUELLORA_API ThemeManager : public platform::ObservableObject {
 public:
  static ThemeManager& shared();
  static void resetForTesting();

  platform::Published<std::shared_ptr<const AppTheme>> currentTheme;
  platform::Published<std::optional<EnhancedSDKThemeConfiguration>> currentConfiguration{std::nullopt, *this};
  platform::Published<std::optional<SDKConfiguration>> sdkConfiguration{std::nullopt, *this};

  // Applied even when invalid; the problems are printed.
  void setTheme(const EnhancedSDKThemeConfiguration& configuration);
  // Leaves ColorManager alone and validates nothing. An empty theme is refused with a line.
  void setTheme(std::shared_ptr<const AppTheme> theme);
  void setSDKConfiguration(const SDKConfiguration& configuration);
  void initialize(const EnhancedSDKThemeConfiguration& theme, const SDKConfiguration& configuration);

  std::string text(const std::string& key, const std::string& fallback) const;
  std::string text(const std::string& key, const std::string& fallback,
                   const std::vector<platform::FormatArgument>& arguments) const;
  void setLocale(const platform::Locale& locale);
  platform::Locale currentLocale() const;
  std::string currentLanguageCode() const;

  platform::ui::Color color(ColorType type) const;
  platform::ui::Font font(FontType type) const;
  // The configuration's custom image override for `key` (the named slots are not read).
  std::optional<std::string> imageOverride(const std::string& key) const;
  bool hasImageOverrides() const;

  void loadImage(const std::string& key, ImageLoadCompletion completion);
  // Waits for the image layer's answer as ImageLoader::loadImageAsync does; throws ImageLoadingError.
  platform::imaging::Image loadImageAsync(const std::string& key);
  void preloadImages();
  double imagePreloadProgress() const;
  bool isPreloadingImages() const;
  void clearImageCache(std::function<void(bool)> completion = {});
  void getImageCacheStatistics(std::function<void(CacheStatistics)> completion);

  std::string getDebugInfo() const;
  EnhancedSDKThemeConfiguration getCurrentThemeConfig() const;
  void printDebugInfo() const;

  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;
  ~ThemeManager() override = default;

 private:
  ThemeManager();
  static EnhancedSDKThemeConfiguration createDefaultTheme();
};

}  // namespace Quellora
