#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// The camera screen of the state ID's front: the preview, the card outline, the
// rotated hint banner and a back button; a valid capture shows the success flash,
// after which onComplete runs.
struct ScanIDFrontView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// The same for the back of the card (no corner marks; the preview sits higher).
struct ScanIDBackView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
