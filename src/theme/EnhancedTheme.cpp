#include "quellora/EnhancedTheme.h"

namespace Quellora {

EnhancedTheme EnhancedTheme::forBrand(std::string brandName, std::string primaryColorHex,
                                      std::string secondaryColorHex, std::string backgroundColorHex) {
  return EnhancedTheme(EnhancedSDKThemeConfiguration::forBrand(std::move(brandName), std::move(primaryColorHex),
                                                               std::move(secondaryColorHex),
                                                               std::move(backgroundColorHex), std::nullopt));
}

}  // namespace Quellora
