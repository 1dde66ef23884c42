#pragma once

#include "platform/ui/View.h"

namespace Quellora {

// The host's "img_success" picture fitted into a screen-scaled box (315 x 313
// design points); the box keeps its size when the host has no such picture.
struct SuccessImageComponent {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
