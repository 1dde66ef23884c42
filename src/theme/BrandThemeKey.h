#pragma once

#include <memory>

#include "platform/ui/Environment.h"
#include "quellora/AppTheme.h"

namespace Quellora {

// The environment key of the brand theme: a DefaultTheme() made on the first
// read unless a view sets one (view.environment(brandTheme(), theme)).
const platform::ui::EnvKey<std::shared_ptr<const AppTheme>>& brandTheme();

}  // namespace Quellora
