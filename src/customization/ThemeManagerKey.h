#pragma once

#include "platform/ui/Ctx.h"
#include "platform/ui/Environment.h"
#include "platform/ui/View.h"
#include "quellora/ThemeManager.h"

namespace Quellora {

// The environment entry views read the manager from; empty means ThemeManager::shared().
inline const platform::ui::EnvKey<ThemeManager*> themeManagerKey{nullptr};
ThemeManager& themeManager(const platform::ui::Ctx& ctx);
// `view` with the shared manager in its environment.
platform::ui::View sdkThemedEnvironment(const platform::ui::View& view);

}  // namespace Quellora
