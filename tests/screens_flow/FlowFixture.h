#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/FaceCapture.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/Environment.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationResponse.h"
#include "service/ServiceTransportStartUp.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "testing/support/RemovableView.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora::testing {


// The reference service behind the facade with a client identity, a main queue
// on the manual clock the screens advance, and empty capture records.
class FlowFixture : public PinnedServiceFixture {
 protected:
  static constexpr const char* kVerifyPath = "verifi/api/verification";

  FlowFixture() {
    auto& current = platform::Services::current();
    mainQueue = platform::RunLoopQueue::create("main", current.clock());
    current.setMainQueue(mainQueue);
    ServiceTransportStartUp::install();
    ReferenceService::Configuration configuration;
    configuration.server = pki.issueServerCertificate();
    configuration.clientAuthorities = {pki.rootCertificate()};
    startService(std::move(configuration));
    storeClientIdentity();
    TLSSessionManager::shared().clearAndReloadIdentity();
    QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "", service->registrationBaseURL(), "",
                                    41, 42, true);
    mainQueue->runPending();
    resetRecords();
    VerificationResponse::shared()->setResult(std::nullopt);
  }
  ~FlowFixture() override { resetRecords(); }

  // Makes the kit's worker queue one serial queue, so a test can wait for the
  // jobs it has taken (see `drained`).
  static std::shared_ptr<platform::SerialQueue> serialWorker() {
    auto& current = platform::Services::current();
    auto worker = platform::SerialQueue::create("worker", current.clock());
    current.setGlobalQueue(worker);
    return worker;
  }
  // True once every job `worker` had when this was made has run (and posted what
  // it posts); those jobs may wait on the main queue, so poll it with `settle`.
  static std::function<bool()> drained(platform::SerialQueue& worker) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.async([done] { *done = true; });
    return [done] { return done->load(); };
  }

  static void resetRecords() {
    PhotoID::shared().reset();
    Passport::shared().reset();
    FaceCapture::shared().reset();
  }

  // A captured ID front and back and a face photo, drawn by the fixtures.
  static void captureId();
  static void capturePassportPage();
  static std::shared_ptr<ScannedImage> drawnScan();

  // The service's verification reply: the envelope with `status` and `message`.
  void scriptVerification(int64_t status, const std::string& message, int httpStatus = 200,
                          std::chrono::milliseconds delay = {}) const {
    const nlohmann::json body = {{"verification_data", {{"statusCode", status}, {"message", message}}}};
    service->script(kVerifyPath, ScriptedAnswer::json(httpStatus, body.dump()).delayed(delay));
  }
  size_t verificationCalls() const {
    size_t count = 0;
    for (const auto& request : service->receivedRequests()) count += request.path == std::string("/") + kVerifyPath;
    return count;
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

  std::shared_ptr<platform::RunLoopQueue> mainQueue;
};

}  // namespace Quellora::testing
