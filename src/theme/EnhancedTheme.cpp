/*
 * Builds an EnhancedTheme from brand colours through the configuration's forBrand builder, with no
 * logo. Icons resolve through resolveIcon using the held configuration.
 */
#include "quellora/EnhancedTheme.h"

#include "platform/ui/Image.h"

namespace Quellora {

EnhancedTheme EnhancedTheme::forBrand(std::string brandName, std::string primaryColorHex,
                                      std::string secondaryColorHex, std::string backgroundColorHex) {
  return EnhancedTheme(EnhancedSDKThemeConfiguration::forBrand(std::move(brandName), std::move(primaryColorHex),
                                                               std::move(secondaryColorHex),
                                                               std::move(backgroundColorHex), std::nullopt));
}

platform::ui::Image EnhancedTheme::icon(const SDKIcon& name) const { return resolveIcon(name, configuration_); }

}  // namespace Quellora
