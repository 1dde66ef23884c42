/*
 * Tests the scripted and unavailable biometric policies. Scripted outcomes come back in the order
 * they were enqueued, and every completion runs on the worker serial queue. A delayed outcome
 * waits until the shared clock reaches it, and an empty script answers notAvailable. Completions
 * land on another thread, so Answers records them under a mutex and lets the test thread wait on a
 * condition variable until enough have arrived.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Services.h"
#include "platform/auth/ScriptedBiometricPolicy.h"
#include "platform/auth/UnavailableBiometricPolicy.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform::auth {
namespace {

using namespace std::chrono_literals;
constexpr auto kBiometrics = AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics;

// Collects completions as they arrive on the worker, noting the thread.
class Answers {
 public:
  // The worker is kept only so that each completion can record whether it ran on that queue.
  explicit Answers(std::shared_ptr<DispatchQueue> worker) : worker_(std::move(worker)) {}

  BiometricPolicy::Completion completion() {
    // The lambda captures this, so the Answers object must outlive every pending evaluation.
    return [this](bool success, std::optional<BiometricErrorCode> code) {
      std::lock_guard lock(mutex_);
      answers_.push_back({success, code, worker_->isCurrent()});
      arrived_.notify_all();
    };
  }
  struct Answer {
    bool success;
    std::optional<BiometricErrorCode> code;
    bool onWorker;
  };
  std::vector<Answer> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    // Waits at most ten seconds and then returns whatever has arrived, so a missing answer fails
    // the size check instead of hanging the test.
    arrived_.wait_for(lock, 10s, [&] { return answers_.size() >= count; });
    return answers_;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  std::shared_ptr<DispatchQueue> worker_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Answer> answers_;
};

class BiometricPolicyTest : public ::testing::Test {
 protected:
  testing::TestServices services;
  // Members are built in declaration order, so services exists before the worker asks
  // Services::current() for its clock.
  std::shared_ptr<DispatchQueue> worker = SerialQueue::create("biometrics", Services::current().clock());
  Answers answers{worker};
};

TEST_F(BiometricPolicyTest, ScriptedOutcomesComeBackInOrderOnTheWorker) {
  auto policy = std::make_shared<ScriptedBiometricPolicy>(worker, Services::current().clock());
  policy->enqueue({true, std::nullopt, {}});
  policy->enqueue({false, BiometricErrorCode::userCancel, {}});
  policy->enqueue({false, BiometricErrorCode::lockout, {}});
  // Four evaluations are made against three scripted outcomes, so the fourth finds the script
  // empty.
  for (const char* reason : {"first", "second", "third", "fourth"}) policy->evaluate(kBiometrics, reason, answers.completion());
  const auto got = answers.waitFor(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[0].success);
  EXPECT_FALSE(got[0].code);
  EXPECT_EQ(got[1].code, BiometricErrorCode::userCancel);
  EXPECT_EQ(got[2].code, BiometricErrorCode::lockout);
  // The queue has run dry: unavailable, not a hang.
  EXPECT_FALSE(got[3].success);
  EXPECT_EQ(got[3].code, BiometricErrorCode::notAvailable);
  for (const auto& answer : got) EXPECT_TRUE(answer.onWorker);
  // Every request is recorded with its reason, including the one answered from an empty script.
  ASSERT_EQ(policy->requests().size(), 4u);
  EXPECT_EQ(policy->requests()[2].reason, "third");
}

TEST_F(BiometricPolicyTest, ADelayedOutcomeWaitsForTheClock) {
  auto policy = std::make_shared<ScriptedBiometricPolicy>(worker, Services::current().clock());
  policy->enqueue({false, BiometricErrorCode::systemCancel, 2s});
  policy->evaluate(kBiometrics, "later", answers.completion());
  // The clock stops one millisecond short of the 2 s delay. An empty sync then waits until the
  // worker has run anything queued, so a count of zero is not a race.
  services.clock().advance(1999ms);
  worker->sync([] {});
  EXPECT_EQ(answers.count(), 0u);
  // The last millisecond releases the delayed outcome.
  services.clock().advance(1ms);
  const auto got = answers.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, BiometricErrorCode::systemCancel);
}

TEST_F(BiometricPolicyTest, CanEvaluateAndBiometryTypeAreSettable) {
  ScriptedBiometricPolicy policy(worker, Services::current().clock());
  policy.setCanEvaluate({false, BiometricErrorCode::notEnrolled});
  policy.setBiometryType(BiometryType::touch);
  // The answer set by setCanEvaluate comes back even for a policy other than kBiometrics.
  const auto answer = policy.canEvaluate(AuthenticationPolicy::deviceOwnerAuthentication);
  EXPECT_FALSE(answer.canEvaluate);
  EXPECT_EQ(answer.code, BiometricErrorCode::notEnrolled);
  EXPECT_EQ(policy.biometryType(), BiometryType::touch);
}

TEST_F(BiometricPolicyTest, TheDefaultIsUnavailable) {
  auto policy = Services::current().biometrics();
  const auto answer = policy->canEvaluate(kBiometrics);
  EXPECT_FALSE(answer.canEvaluate);
  EXPECT_EQ(answer.code, BiometricErrorCode::notAvailable);
  // The raw value of notAvailable is -6.
  EXPECT_EQ(static_cast<int>(*answer.code), -6);
  EXPECT_EQ(policy->biometryType(), BiometryType::none);
  // UnavailableBiometricPolicy also answers asynchronously on the worker it is given.
  UnavailableBiometricPolicy unavailable(worker);
  unavailable.evaluate(kBiometrics, "reason", answers.completion());
  const auto got = answers.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].success);
  EXPECT_EQ(got[0].code, BiometricErrorCode::notAvailable);
  EXPECT_TRUE(got[0].onWorker);
}

}  // namespace
}  // namespace Quellora::platform::auth
