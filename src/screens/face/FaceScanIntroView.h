#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// Shown before the face scan: the "face-rotation" animation, a title and
// subtitle, the tips, a back control (`onBack`) and a next button (`onComplete`).
struct FaceScanIntroView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
