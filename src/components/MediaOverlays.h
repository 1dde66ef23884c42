#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// A white "rotate the device" symbol on a dark rounded badge.
struct ImageOverlay {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// A message, verbatim, in white on an opaque black rounded box; it shrinks rather than truncates.
struct TextOverlay {
  std::string message;
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
