#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/ui/ShapeStyle.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"

namespace Quellora {

// The colour scheme every screen draws with, published (will-change before each
// store), starting from the kit's own default theme. Operations run on the
// calling thread under one lock and readers get copies, so a worker may change
// it too; views observing it redraw through the main queue.
class ColorManager : public platform::ObservableObject {
 public:
  static ColorManager& shared();

  platform::Published<SDKColorScheme> currentColorScheme;
  platform::Published<bool> isUsingEnhancedTheme;

  // Holds a copy, turns the flag on, publishes its scheme, prints four lines.
  void setEnhancedTheme(const EnhancedSDKThemeConfiguration& configuration);
  // Drops the held theme, turns the flag off, publishes a fresh default scheme.
  void clearEnhancedTheme();
  std::optional<EnhancedSDKThemeConfiguration> getCurrentEnhancedTheme() const;
  SDKColorScheme getCurrentScheme() const;
  // Background and surface variant of the held theme while it is in force, else
  // of the current scheme.
  std::array<platform::ui::Color, 2> getGradientColors() const;
  // Those two colours from the top-leading to the bottom-trailing corner.
  platform::ui::LinearGradient getGradient() const;

  // The kit's default theme (not the quelloraDefault preset).
  static EnhancedSDKThemeConfiguration createDefaultQuelloraTheme();

  // Back to the state of a newly created manager (without printing).
  static void resetForTesting();

  ColorManager(const ColorManager&) = delete;
  ColorManager& operator=(const ColorManager&) = delete;

 private:
  ColorManager();

  mutable std::recursive_mutex mutex_;
  std::optional<EnhancedSDKThemeConfiguration> enhancedTheme_;
};

}  // namespace Quellora
