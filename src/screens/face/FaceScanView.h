#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// The face scan screen: the liveness view clipped to a circle with the glowing
// instruction over it, the hint banner below, the top bar with the back control
// and title. `onComplete` follows the liveness view's completion flag;
// `onRetry` fires 30 s after the screen appeared unless the capture has reached
// its completed stage by then (the retry timer is cancelled at that moment).
struct FaceScanView {
  static constexpr double retryDelay = 30.0;

  std::function<void()> onComplete;
  std::function<void()> onBack;
  std::function<void()> onRetry;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
