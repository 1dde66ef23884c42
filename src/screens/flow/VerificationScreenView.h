#pragma once

#include <functional>
#include <optional>

#include "platform/ui/View.h"
#include "quellora/VerificationResult.h"

namespace Quellora {

// The flow's completion screen: success with the name, member id and a card of
// document and background-check results, or failure with its reason; one done
// button. Drawn from its inputs alone; an absent result shows the failure.
struct VerificationScreenView {
  std::optional<VerificationResult> verificationResult;
  // Called on each press of the done button.
  std::function<void()> onComplete;
  // Kept; the screen offers no back action.
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
