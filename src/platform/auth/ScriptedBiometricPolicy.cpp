/*
 * Scripted biometrics for tests. Setters fix the canEvaluate answer and the biometry type, enqueue
 * adds evaluate outcomes, and requests() copies out every evaluate call so far. One mutex guards
 * all of this state, so scripting and inspecting may happen on any thread. evaluate takes outcomes
 * first in, first out and reports each one on the worker queue.
 */
#include "platform/auth/ScriptedBiometricPolicy.h"

#include "platform/foundation/DispatchQueue.h"

namespace Quellora::platform::auth {

ScriptedBiometricPolicy::ScriptedBiometricPolicy(std::shared_ptr<DispatchQueue> worker, std::shared_ptr<Clock> clock)
    : worker_(std::move(worker)), clock_(std::move(clock)) {}

void ScriptedBiometricPolicy::setCanEvaluate(CanEvaluateResult answer) {
  std::lock_guard lock(mutex_);
  canEvaluate_ = answer;
}

void ScriptedBiometricPolicy::setBiometryType(BiometryType type) {
  std::lock_guard lock(mutex_);
  biometryType_ = type;
}

void ScriptedBiometricPolicy::enqueue(Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcomes_.push_back(outcome);
}

std::vector<ScriptedBiometricPolicy::Request> ScriptedBiometricPolicy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

CanEvaluateResult ScriptedBiometricPolicy::canEvaluate(AuthenticationPolicy) const {
  std::lock_guard lock(mutex_);
  return canEvaluate_;
}

BiometryType ScriptedBiometricPolicy::biometryType() const {
  std::lock_guard lock(mutex_);
  return biometryType_;
}

void ScriptedBiometricPolicy::evaluate(AuthenticationPolicy policy, const std::string& reason, Completion completion) {
  // The answer when nothing is queued is a failure with notAvailable and no delay.
  Outcome outcome{false, BiometricErrorCode::notAvailable, Duration{}};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({policy, reason});
    if (!outcomes_.empty()) {
      outcome = outcomes_.front();
      outcomes_.pop_front();
    }
  }
  auto report = [worker = worker_, completion = std::move(completion), outcome] {
    worker->async([completion, outcome] { completion(outcome.success, outcome.code); });
  };
  // A positive delay waits on the clock before the hop to the worker queue; zero reports at once,
  // though still asynchronously.
  if (outcome.delay > Duration::zero()) {
    clock_->scheduleAfter(outcome.delay, std::move(report));
  } else {
    report();
  }
}

}  // namespace Quellora::platform::auth
