/*
 * Lets views find the ThemeManager through their environment, using the shared manager when the
 * entry is empty.
 */
#include "customization/ThemeManagerKey.h"

namespace Quellora {

ThemeManager& themeManager(const platform::ui::Ctx& ctx) {
  ThemeManager* manager = ctx[themeManagerKey];
  return manager ? *manager : ThemeManager::shared();
}

platform::ui::View sdkThemedEnvironment(const platform::ui::View& view) {
  return view.environment(themeManagerKey, &ThemeManager::shared());
}

}  // namespace Quellora
