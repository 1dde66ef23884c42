/*
 * Declares biometrics for a device without them; the only state is the worker queue that evaluate
 * completes on.
 */
#pragma once

#include <memory>

#include "platform/auth/BiometricPolicy.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::auth {

// A device without biometrics: nothing can be evaluated (notAvailable).
class UnavailableBiometricPolicy final : public BiometricPolicy {
 public:
  explicit UnavailableBiometricPolicy(std::shared_ptr<DispatchQueue> worker);

  CanEvaluateResult canEvaluate(AuthenticationPolicy policy) const override;
  void evaluate(AuthenticationPolicy policy, const std::string& reason, Completion completion) override;
  // Fixed at none, so it needs no queue or other state.
  BiometryType biometryType() const override { return BiometryType::none; }

 private:
  std::shared_ptr<DispatchQueue> worker_;
};

}  // namespace Quellora::platform::auth
