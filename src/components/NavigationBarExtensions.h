#pragma once

#include "quellora/platform/ui/Color.h"
#include "platform/ui/View.h"

namespace Quellora {

// The view with an empty title and the enclosing navigation stack's bar hidden.
platform::ui::View hideNavigationBar(const platform::ui::View& view);
// The view unchanged; sets the title colour of every navigation bar built from
// now on, in the whole process (the host's bars too).
platform::ui::View navigationBarTitleTextColor(const platform::ui::View& view, const platform::ui::Color& color);

}  // namespace Quellora
