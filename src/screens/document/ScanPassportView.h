#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// The passport data-page camera screen: the preview with the passport outline and
// the rotated hint banner under a chevron header; an accepted page plays sound 1108
// and shows the success flash, after which onComplete runs.
struct ScanPassportView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
