/*
 * Runs the biometric device-owner check as passes tied to a run number. start bumps the run, and
 * every pass, reply and retry carries its starting run, so isCurrent drops any from an earlier
 * start or after the lifetime is cancelled. Each pass checks canEvaluate and then evaluates. The
 * reply is moved to the main queue, where handleReply sorts it into success, terminal failure or a
 * counted failure. Counted failures retry after one second until maxBiometricAttempts is reached.
 * setState publishes only real state changes.
 */
#include "screens/auth/BiometricGate.h"

#include <chrono>
#include <string>

#include "platform/Services.h"
#include "platform/auth/BiometricPolicy.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/LogManager.h"

namespace Quellora {
using platform::auth::AuthenticationPolicy;
using platform::auth::BiometricErrorCode;

namespace {
constexpr auto kPolicy = AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics;

std::string describe(std::optional<BiometricErrorCode> code) {
  // No code gives "Unknown error", and the trailing return covers any value outside the listed
  // cases.
  if (!code) return "Unknown error";
  switch (*code) {
    case BiometricErrorCode::failed: return "Application retry limit exceeded.";
    case BiometricErrorCode::userCancel: return "Canceled by user.";
    case BiometricErrorCode::fallback: return "Fallback authentication mechanism selected.";
    case BiometricErrorCode::systemCancel: return "Canceled by system.";
    case BiometricErrorCode::passcodeNotSet: return "Passcode not set.";
    case BiometricErrorCode::notAvailable: return "Biometry is not available on this device.";
    case BiometricErrorCode::notEnrolled: return "No identities are enrolled.";
    case BiometricErrorCode::lockout: return "Biometry is locked out.";
    case BiometricErrorCode::appCancel: return "Canceled by another authentication.";
  }
  return "Unknown error";
}

// User, app and system cancellations end the gate at once without counting as a failed attempt.
bool isCancellation(BiometricErrorCode code) {
  return code == BiometricErrorCode::userCancel || code == BiometricErrorCode::appCancel ||
         code == BiometricErrorCode::systemCancel;
}

// Errors no retry can mend: the device cannot check its owner now.
bool isUnavailability(BiometricErrorCode code) {
  return code == BiometricErrorCode::lockout || code == BiometricErrorCode::notEnrolled ||
         code == BiometricErrorCode::notAvailable || code == BiometricErrorCode::passcodeNotSet;
}
}  // namespace

BiometricGate::BiometricGate(BiometricGateTexts texts) : texts_(std::move(texts)) {}

std::string BiometricGate::reasonText() const {
  std::string reason = texts_.reasonTitle;
  if (biometricAttempts_ > 0) {
    // No suffix appears before any counted failure. After one failure the prompt reads "...
    // (Attempt 2/3)".
    reason += " (Attempt " + std::to_string(biometricAttempts_ + 1) + "/" + std::to_string(maxBiometricAttempts) + ")";
  }
  return reason + "\n\n" + texts_.reasonBody;
}

void BiometricGate::start(platform::ui::CancelToken lifetime) {
  lifetime_ = std::move(lifetime);
  // The run is bumped first, so replies and retries still pending from a previous start fail
  // isCurrent.
  ++run_;
  setState(AuthenticationState::authenticating);
  // The reset makes the first prompt of this run carry no attempt suffix.
  biometricAttempts_ = 0;
  performBiometricAuthentication(run_);
}

bool BiometricGate::isCurrent(uint64_t run) const { return run == run_ && !lifetime_.isCancelled(); }

void BiometricGate::setState(AuthenticationState state) {
  if (state == state_) return;
  objectWillChange().send();
  state_ = state;
}

void BiometricGate::performBiometricAuthentication(uint64_t run) {
  if (!isCurrent(run)) return;
  if (!texts_.passMessage.empty()) logDebug(texts_.passMessage, texts_.logSource);
  auto policy = platform::Services::current().biometrics();
  const auto answer = policy->canEvaluate(kPolicy);
  // A device that cannot evaluate the policy fails at once, with no retry.
  if (!answer.canEvaluate) {
    logError("⚠️ Biometric authentication not available: " + describe(answer.code), texts_.logSource);
    setState(AuthenticationState::authenticationFailed);
    return;
  }
  auto main = platform::Services::current().mainQueue();
  std::weak_ptr<BiometricGate> weak = weak_from_this();
  // The weak capture lets a destroyed gate drop a late reply. The reply is moved to the main queue
  // because the gate is main-thread only.
  policy->evaluate(kPolicy, reasonText(), [weak, main, run](bool success, std::optional<BiometricErrorCode> code) {
    main->async([weak, run, success, code] {
      if (auto gate = weak.lock()) gate->handleReply(run, success, code);
    });
  });
}

void BiometricGate::handleReply(uint64_t run, bool success, std::optional<BiometricErrorCode> code) {
  // The state check drops any reply arriving after this run already passed or failed.
  if (!isCurrent(run) || state_ != AuthenticationState::authenticating) return;
  // The label uses the count before any increment, so the first failure logs "(attempt 1/3)".
  const std::string attempt =
      " (attempt " + std::to_string(biometricAttempts_ + 1) + "/" + std::to_string(maxBiometricAttempts) + ")";
  if (success) {
    logDebug("✅ Biometric authentication succeeded on attempt " + std::to_string(biometricAttempts_ + 1),
             texts_.logSource);
    setState(AuthenticationState::authenticated);
    return;
  }
  // A failure without an error code ends the gate rather than retrying.
  if (!code) {
    logError("❌ Biometric authentication ended without an answer" + attempt, texts_.logSource);
    setState(AuthenticationState::authenticationFailed);
    return;
  }
  logError("❌ Biometric authentication error: " + describe(code) + attempt, texts_.logSource);
  if (isCancellation(*code) || isUnavailability(*code)) {
    setState(AuthenticationState::authenticationFailed);
    return;
  }
  // Remaining codes, such as failed or fallback, count toward the attempt limit.
  handleCountedFailure(run);
}

void BiometricGate::handleCountedFailure(uint64_t run) {
  ++biometricAttempts_;
  // With a limit of 3, the first two counted failures schedule retries and the third ends the gate
  // as failed.
  if (biometricAttempts_ >= maxBiometricAttempts) {
    logError("❌ Max biometric attempts reached - failing", texts_.logSource);
    setState(AuthenticationState::authenticationFailed);
    return;
  }
  logDebug("🔄 Retrying biometric authentication...", texts_.logSource);
  std::weak_ptr<BiometricGate> weak = weak_from_this();
  // The guard drops the retry if the lifetime is cancelled during the pause.
  // performBiometricAuthentication also rechecks the run.
  platform::Services::current().mainQueue()->asyncAfter(std::chrono::seconds(1), lifetime_.guard([weak, run] {
    if (auto gate = weak.lock()) gate->performBiometricAuthentication(run);
  }));
}

}  // namespace Quellora
