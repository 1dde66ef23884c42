#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quellora/VerificationResult.h"

namespace Quellora::platform::ui {
class Ctx;
class View;
}  // namespace Quellora::platform::ui

namespace Quellora {

// The processing step: runs one verifyAccount() on a worker when it comes on
// screen, under a spinner. A success is handed on at once; a failure shows its
// text on the failure panel and is handed on 2.0 s later, unless its message
// says the account is not active or verification is not possible at this time,
// which stays on the panel until its button (onBack). Leaving the screen or
// pressing the button cancels the run and a pending hand-off: nothing is
// called back after that.
struct VerificationProcessingView {
  static constexpr double handOffDelay = 2.0;

  std::optional<std::string> verifiedMemberId;
  int64_t oktaRegistrationAttempts = 0;
  std::function<void(const VerificationResult&)> onComplete;
  std::function<void(const std::string&, const std::string&)> onOktaRegistrationFailure;  // kept, never called
  std::function<void()> onBack;
  // The call; empty: VerificationResponse::shared()->verifyAccount().
  std::function<VerificationResult()> verify;

  // Whether a failure message ends the verification on this screen (any letter case).
  static bool isFinalFailure(const std::optional<std::string>& errorMessage);

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
