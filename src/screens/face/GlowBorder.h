#pragma once

#include "quellora/platform/ui/Color.h"
#include "platform/ui/View.h"

namespace Quellora {

// A soft glow around its content: `lineWidth` nested shadows of radius 1 in
// `color`, no offset, the first innermost. A count of 0 or less adds none.
struct GlowBorder {
  platform::ui::Color color;
  int lineWidth = 0;

  platform::ui::View body(platform::ui::View content) const { return applyShadow(std::move(content), lineWidth); }
  platform::ui::View applyShadow(platform::ui::View content, int remaining) const;
};

platform::ui::View glowBorder(platform::ui::View content, platform::ui::Color color, int lineWidth);

}  // namespace Quellora
