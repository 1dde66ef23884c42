#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// Shown before the chip read: the chip animation, a title and text, three tips
// and a continue button; a back control at the top. Keeps no state.
struct ScanChipIntroView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
