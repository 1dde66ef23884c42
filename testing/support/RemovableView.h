#pragma once

#include <memory>

#include "platform/ui/Ctx.h"
#include "platform/ui/Views.h"

namespace Quellora::testing {

// Shows `content` while the binding it hands out through `shown` holds: setting it
// false takes the content off the screen, true brings a new one.
struct Removable {
  std::shared_ptr<platform::ui::Binding<bool>> shown;
  platform::ui::View content;
  platform::ui::View body(platform::ui::Ctx& ctx) const {
    auto state = ctx.state<bool>("shown", true);
    *shown = state.binding();
    return platform::ui::If(state.get(), content);
  }
};

}  // namespace Quellora::testing
