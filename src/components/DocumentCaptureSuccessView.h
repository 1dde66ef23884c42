#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The green success flash after a document side is captured: sound 1108, the
// disc and texts grow in, the checkmark pops in at 0.3 s, everything fades out
// from 1.5 s and onComplete runs at 1.8 s. The sequence runs once per flash on
// the main queue's clock; leaving the screen cancels it, so onComplete runs at
// most once and never for a flash that was removed early.
struct DocumentCaptureSuccessView {
  std::function<void()> onComplete;
  std::string documentType;  // "front", "back"; anything else reads as passport

  static std::string sideLine(const std::string& documentType);
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
