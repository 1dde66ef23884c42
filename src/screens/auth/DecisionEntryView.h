#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"
#include "screens/auth/DecisionEntryModel.h"

namespace Quellora {

// The body both public entry views share: the request screen, the "Cancel"
// toolbar item and the "Submitting response…" overlay.
struct DecisionEntryView {
  DecisionEntryKind kind;
  std::function<void(const std::string&)> onCompletion;
  std::function<void()> onCancel;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
