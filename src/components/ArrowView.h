#pragma once

#include <string>

#include "quellora/platform/ui/Color.h"
#include "platform/ui/View.h"

namespace Quellora {

// A large chevron for "Up", "Down", "Right" or "Left" (exact case; anything else
// draws nothing in a 300 x 150 frame, an empty direction draws nothing at all),
// blinking between opacity 0.8 and 0 every 0.75 s once shown.
struct ArrowView {
  platform::ui::Color color;
  std::string direction;

  static std::string symbolName(const std::string& direction);
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
