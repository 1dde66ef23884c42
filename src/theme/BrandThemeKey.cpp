/*
 * Provides the brand theme environment key as a function-local static, so its DefaultTheme is made
 * once, on the first call.
 */
#include "theme/BrandThemeKey.h"

#include "quellora/DefaultTheme.h"

namespace Quellora {

const platform::ui::EnvKey<std::shared_ptr<const AppTheme>>& brandTheme() {
  static const platform::ui::EnvKey<std::shared_ptr<const AppTheme>> key{std::make_shared<const DefaultTheme>()};
  return key;
}

}  // namespace Quellora
