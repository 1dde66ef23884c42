#pragma once

#include "platform/ui/View.h"

namespace Quellora {

enum class ViewVisibility { visible, invisible, gone };

// The view shown, hidden in its place (keeps its size, takes no taps), or nothing at all.
platform::ui::View visibility(const platform::ui::View& view, ViewVisibility visibility);

}  // namespace Quellora
