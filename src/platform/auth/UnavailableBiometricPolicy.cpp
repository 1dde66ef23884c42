/*
 * Biometrics that are never available: canEvaluate reports failure with notAvailable, and evaluate
 * gives the same answer asynchronously on the worker queue, ignoring the policy and reason.
 */
#include "platform/auth/UnavailableBiometricPolicy.h"

#include "platform/foundation/DispatchQueue.h"

namespace Quellora::platform::auth {

UnavailableBiometricPolicy::UnavailableBiometricPolicy(std::shared_ptr<DispatchQueue> worker)
    : worker_(std::move(worker)) {}

CanEvaluateResult UnavailableBiometricPolicy::canEvaluate(AuthenticationPolicy) const {
  return {false, BiometricErrorCode::notAvailable};
}

void UnavailableBiometricPolicy::evaluate(AuthenticationPolicy, const std::string&, Completion completion) {
  worker_->async([completion = std::move(completion)] { completion(false, BiometricErrorCode::notAvailable); });
}

}  // namespace Quellora::platform::auth
