#pragma once

#include <functional>

#include "platform/ui/View.h"
#include "quellora/DocumentRecaptureType.h"

namespace Quellora {

// The full-screen prompt to capture a document again: the reason's title,
// message and action button, and a cancel button. Logs its appearance and taps.
struct DocumentRecaptureNotificationView {
  DocumentRecaptureType recaptureType;
  std::function<void()> onRecapture;
  std::function<void()> onCancel;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
