#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/auth/BiometricPolicy.h"
#include "platform/foundation/Clock.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::auth {

// Biometrics whose answers a test sets: the canEvaluate answer, the biometry
// type and a queue of evaluate outcomes, each reported after its delay on the
// clock. When the queue has run dry, evaluate answers notAvailable.
class ScriptedBiometricPolicy final : public BiometricPolicy {
 public:
  struct Outcome {
    bool success = true;
    std::optional<BiometricErrorCode> code;
    Duration delay{};
  };
  // An evaluation as it was asked for.
  struct Request {
    AuthenticationPolicy policy;
    std::string reason;
  };

  ScriptedBiometricPolicy(std::shared_ptr<DispatchQueue> worker, std::shared_ptr<Clock> clock);

  void setCanEvaluate(CanEvaluateResult answer);
  void setBiometryType(BiometryType type);
  void enqueue(Outcome outcome);
  std::vector<Request> requests() const;

  CanEvaluateResult canEvaluate(AuthenticationPolicy policy) const override;
  void evaluate(AuthenticationPolicy policy, const std::string& reason, Completion completion) override;
  BiometryType biometryType() const override;

 private:
  const std::shared_ptr<DispatchQueue> worker_;
  const std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  CanEvaluateResult canEvaluate_{true, std::nullopt};
  BiometryType biometryType_ = BiometryType::face;
  std::deque<Outcome> outcomes_;
  std::vector<Request> requests_;
};

}  // namespace Quellora::platform::auth
