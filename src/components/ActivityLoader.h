#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora {

// A full-screen busy indicator while the bound flag is true: a spinner in the
// middle over black at 25 % under every safe-area edge. Nothing while false.
struct ActivityLoader {
  platform::ui::Binding<bool> isLoaderShow;
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
