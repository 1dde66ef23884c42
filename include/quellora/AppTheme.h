#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quellora/EnhancedSDKThemeConfiguration.h"
#include "quellora/Export.h"
#include "quellora/SDKIcon.h"
#include "quellora/platform/ui/Color.h"
#include "quellora/platform/ui/Font.h"

namespace Quellora {

namespace platform::ui {
class Image;
}  // namespace platform::ui

// The theme a host and the theme entry point hold: fonts, colours, icons, a
// corner radius, 23 icon and text colour roles and the seven sub-records. The
// sub-records default to the configuration's, else to records built from the
// theme's own basic values.
class QUELLORA_API AppTheme {
 public:
  virtual ~AppTheme() = default;

  virtual std::optional<EnhancedSDKThemeConfiguration> enhancedConfiguration() const { return std::nullopt; }
  virtual platform::ui::Font fontBody() const = 0;
  virtual platform::ui::Font fontHeadline() const = 0;
  virtual platform::ui::Font fontCaption() const = 0;
  virtual SDKTypography typography() const;
  virtual platform::ui::Color tint() const = 0;
  virtual platform::ui::Color destructive() const = 0;
  virtual platform::ui::Color background() const = 0;
  virtual platform::ui::Color cardBackgroundTop() const = 0;
  virtual platform::ui::Color cardBackgroundBottom() const = 0;
  // Without a configuration: tint and background as hex ("#003DA5" and
  // "#FFFFFF" when they have no components), the other roles at their defaults.
  virtual SDKColorScheme colorScheme() const;
  // A custom icon of the configuration (a host image) first, else our symbols.
  virtual platform::ui::Image icon(const SDKIcon& name) const = 0;
  // Without a configuration: style, medium size and primary icon colour only.
  virtual SDKIconThemeConfig iconTheme() const;
  virtual double cornerRadius() const = 0;
  // Without a configuration: the corner radius on buttons and cards.
  virtual SDKComponentStyling componentStyling() const;
  virtual SDKLayoutConfig layoutConfig() const;
  virtual SDKAnimationConfig animationConfig() const;
  virtual std::string iconStyle() const = 0;
  virtual double mediumIconSize() const = 0;
  virtual platform::ui::Color primaryIconColor() const = 0;
  virtual platform::ui::Color secondaryIconColor() const = 0;
  virtual platform::ui::Color accentIconColor() const = 0;
  virtual platform::ui::Color disabledIconColor() const = 0;
  virtual platform::ui::Color navigationIconColor() const = 0;
  virtual platform::ui::Color actionIconColor() const = 0;
  virtual platform::ui::Color primaryTextIconColor() const = 0;
  virtual platform::ui::Color secondaryTextIconColor() const = 0;
  virtual platform::ui::Color accentTextColor() const = 0;
  virtual platform::ui::Color placeholderTextColor() const = 0;
  virtual platform::ui::Color instructionIconColor() const = 0;
  virtual platform::ui::Color warningIconColor() const = 0;
  virtual platform::ui::Color errorIconColor() const = 0;
  virtual platform::ui::Color successIconColor() const = 0;
  virtual platform::ui::Color documentIconColor() const = 0;
  virtual platform::ui::Color cameraIconColor() const = 0;
  virtual platform::ui::Color scanIconColor() const = 0;
  virtual platform::ui::Color biometricIconColor() const = 0;
  virtual platform::ui::Color securityIconColor() const = 0;
  virtual platform::ui::Color nfcIconColor() const = 0;
  virtual platform::ui::Color statusActiveIconColor() const = 0;
  virtual platform::ui::Color statusInactiveIconColor() const = 0;
  virtual platform::ui::Color statusProcessingIconColor() const = 0;

 protected:
  // icon(name:) of both adapters: the configuration's custom icon, else the symbol.
  static platform::ui::Image resolveIcon(const SDKIcon& name,
                                         const std::optional<EnhancedSDKThemeConfiguration>& configuration);
};

// The element at `index`, or absent outside the range (negative indices included).
template <class Container>
auto elementAt(const Container& container, long index) -> std::optional<typename Container::value_type> {
  if (index < 0 || static_cast<size_t>(index) >= container.size()) return std::nullopt;
  return container[static_cast<size_t>(index)];
}

}  // namespace Quellora
