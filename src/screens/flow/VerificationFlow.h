#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/QuelloraVerificationView.h"
#include "quellora/Subscription.h"
#include "quellora/VerificationResult.h"
#include "screens/flow/VerificationStep.h"

namespace Quellora {

// What a screen callback does to the flow: a next step, or one of the flow's own actions.
struct FlowAction {
  enum class Kind { none, go, cancelAndReset, recapture, complete };
  Kind kind = Kind::none;
  VerificationStep next{};

  static FlowAction go(VerificationStep step) { return {Kind::go, step}; }
  friend bool operator==(const FlowAction&, const FlowAction&) = default;
};

// The state of QuelloraVerificationView and the answers to its screens'
// callbacks. Main thread only. At most one host outcome leaves a flow: once
// onCompletion or onCancel has been called, later ones are dropped with a log line.
class VerificationFlow final : public platform::ObservableObject,
                               public std::enable_shared_from_this<VerificationFlow> {
 public:
  using Completion = std::function<void(const VerificationResult&)>;

  // The transition table: what `event` on the screen of `step` does.
  static FlowAction transition(const VerificationStep& step, FlowEvent event);

  // The view's current callbacks (set at each evaluation of its body).
  void bind(Completion onCompletion, std::function<void()> onCancel);
  // Redraws the flow on the main queue whenever the shared verification response publishes.
  void observeResponse();

  const VerificationStep& currentStep() const { return currentStep_; }
  const std::optional<VerificationResult>& verificationResult() const { return verificationResult_; }
  const std::optional<DocumentRecaptureType>& currentRecaptureType() const { return currentRecaptureType_; }
  int64_t oktaRegistrationAttempts() const { return oktaRegistrationAttempts_; }
  const std::optional<std::string>& oktaRegistrationError() const { return oktaRegistrationError_; }
  const std::optional<std::string>& verifiedMemberId() const { return verifiedMemberId_; }
  bool outcomeDelivered() const { return outcomeDelivered_; }

  void go(VerificationStep step);
  // A callback of the screen of `from`; a late call once that screen was
  // replaced by another step's does nothing.
  void handle(const VerificationStep& from, FlowEvent event);

  // Resets the chip scan state, then calls the host's onCancel (once per flow).
  void handleCancelAndReset();
  // The processing screen's result: a recapture prompt or the completion screen.
  void handleResult(const VerificationResult& result);
  // The completion screen's done action: the chip scan reset, then onCompletion (once per flow).
  void completeFlow();
  // Accepting a recapture prompt of `type`.
  void recapture(DocumentRecaptureType type);
  void clearDocumentScanData(DocumentRecaptureType type) const;
  void navigateToDocumentScan(DocumentRecaptureType type, bool passportPageCaptured);

  bool shouldCollectOktaID() const;
  void handleOktaRegistrationFailure(const std::string& memberId, const std::string& errorMessage);

 private:
  // True the first time; later outcomes are logged as dropped.
  bool claimOutcome(const char* outcome);

  Completion onCompletion_;
  std::function<void()> onCancel_;

  VerificationStep currentStep_{};
  std::optional<VerificationResult> verificationResult_;
  std::optional<DocumentRecaptureType> currentRecaptureType_;
  int64_t oktaRegistrationAttempts_ = 0;
  std::optional<std::string> oktaRegistrationError_;
  std::optional<std::string> verifiedMemberId_;
  bool outcomeDelivered_ = false;
  Subscription responseSubscription_;
};

}  // namespace Quellora
