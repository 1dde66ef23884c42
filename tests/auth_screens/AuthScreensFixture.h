#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"
#include "platform/auth/ScriptedBiometricPolicy.h"
#include "platform/ui/ScreenHost.h"
#include "service/ServiceTransportStartUp.h"
#include "tests/approval/ApprovalServiceFixture.h"

namespace Quellora::testing {

// The reference service behind the facade and the answer services, scripted
// biometrics answering on the main queue, and helpers to run a hosted screen.
class AuthScreensFixture : public ApprovalServiceFixture {
 protected:
  using Outcome = platform::auth::ScriptedBiometricPolicy::Outcome;
  using Code = platform::auth::BiometricErrorCode;

  AuthScreensFixture() {
    // A main queue on the clock the screens advance (the service fixture set a clock of real time).
    auto& current = platform::Services::current();
    mainQueue = platform::RunLoopQueue::create("main", current.clock());
    current.setMainQueue(mainQueue);
    ServiceTransportStartUp::install();
    biometrics = std::make_shared<platform::auth::ScriptedBiometricPolicy>(
        platform::Services::current().mainQueue(), platform::Services::current().clock());
    platform::Services::current().setBiometrics(biometrics);
  }

  // Hands `id` over as a push would and lets the main queue apply it.
  void pushed(std::optional<int64_t> id) {
    AppNotificationState::shared().handleApprovalNotification(id, "Approval Request", "Test");
    mainQueue->runPending();
  }

  // Runs the host until `done` holds: service replies come back from worker threads.
  static bool settle(platform::ui::ScreenHost& host, const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
      host.runUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static bool shows(const platform::ui::ScreenHost& host, const std::string& testId) {
    return host.find(platform::ui::byId(testId)).count() > 0;
  }
  static void tap(platform::ui::ScreenHost& host, const std::string& testId) {
    host.tap(host.find(platform::ui::byId(testId)).one());
  }
  std::vector<std::string> reasons() const {
    std::vector<std::string> texts;
    for (const auto& request : biometrics->requests()) texts.push_back(request.reason);
    return texts;
  }
  size_t requestCount(const std::string& path) const { return bodiesTo(path).size(); }

  std::shared_ptr<platform::RunLoopQueue> mainQueue;
  std::shared_ptr<platform::auth::ScriptedBiometricPolicy> biometrics;
};

}  // namespace Quellora::testing
