/*
 * Builds each part of the SDK theme. When an enhanced configuration exists, each accessor returns
 * that configuration's matching section as it is. Otherwise it builds the part from the basic
 * theme values and uses default colors where a color cannot be turned into hex. resolveIcon picks
 * an image: a host asset from the configuration first, then symbol names.
 */
#include "quellora/AppTheme.h"

#include "platform/ui/Image.h"
#include "theme/HexColor.h"
#include "theme/TextEquality.h"

namespace Quellora {

using platform::ui::Image;

SDKTypography AppTheme::typography() const {
  if (auto configuration = enhancedConfiguration()) return configuration->typography;
  return {};
}

SDKColorScheme AppTheme::colorScheme() const {
  if (auto configuration = enhancedConfiguration()) return configuration->colorScheme;
  // toHex can fail, so primary falls back to "#003DA5" and background to "#FFFFFF".
  std::string primary = toHex(tint()).value_or("#003DA5");
  std::string backgroundHex = toHex(background()).value_or("#FFFFFF");
  return {.primaryColorHex = std::move(primary), .backgroundColorHex = std::move(backgroundHex)};
}

SDKIconThemeConfig AppTheme::iconTheme() const {
  if (auto configuration = enhancedConfiguration()) return configuration->iconTheme;
  SDKIconThemeConfig icons;
  icons.iconStyle = iconStyle();
  icons.mediumIconSize = mediumIconSize();
  icons.primaryIconColorHex = toHex(primaryIconColor()).value_or("#003DA5");
  return icons;
}

SDKComponentStyling AppTheme::componentStyling() const {
  if (auto configuration = enhancedConfiguration()) return configuration->componentStyling;
  SDKComponentStyling styling;
  // One corner radius is used for both buttons and cards; every other styling field keeps its
  // default.
  styling.buttonCornerRadius = cornerRadius();
  styling.cardCornerRadius = cornerRadius();
  return styling;
}

SDKLayoutConfig AppTheme::layoutConfig() const {
  if (auto configuration = enhancedConfiguration()) return configuration->layoutConfig;
  return {};
}

SDKAnimationConfig AppTheme::animationConfig() const {
  if (auto configuration = enhancedConfiguration()) return configuration->animationConfig;
  return {};
}

// An identifier listed in customIcons uses that host asset. Otherwise a custom name is used
// directly as the symbol name, "check" and "warning" get fixed symbols, and anything else gets
// "info.circle.fill". Because the custom test runs first, a custom icon named "check" keeps its
// own identifier as the symbol name.
Image AppTheme::resolveIcon(const SDKIcon& name, const std::optional<EnhancedSDKThemeConfiguration>& configuration) {
  if (configuration) {
    if (const auto* asset = valueForText(configuration->iconTheme.customIcons, name.identifier())) {
      return Image::hostAsset(*asset);
    }
  }
  if (name.isCustom()) return Image::symbol(name.identifier());
  if (name.identifier() == "check") return Image::symbol("checkmark.circle.fill");
  if (name.identifier() == "warning") return Image::symbol("exclamationmark.triangle.fill");
  return Image::symbol("info.circle.fill");
}

}  // namespace Quellora
