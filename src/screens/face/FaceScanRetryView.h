#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// Shown when a face scan ran out of time: the error image, a header and message,
// the tips, a back control (`onBack`) and a try-again button (`onRetry`).
struct FaceScanRetryView {
  std::function<void()> onRetry;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
