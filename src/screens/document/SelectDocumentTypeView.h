#pragma once

#include <functional>

#include "platform/ui/View.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

// The choice between a state ID and a passport; reports it through onSelect and
// prints its diagnostics block each time it comes on screen.
struct SelectDocumentTypeView {
  std::function<void(QuelloraVerificationView::DocumentType)> onSelect;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
