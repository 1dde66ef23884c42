// Calls the kit's verification service directly, the way a Linux host with screens
// of its own does. The host's main thread runs the kit's main queue (MainQueue),
// where the kit tells it what each verification request sends. The calls block, so
// they run on a thread of their own: first ensureCertificateRegistered(), which waits
// for the client certificate the service's calls present (configure only starts its
// enrolment), then verify().
// Usage: verify_without_screen [MOBILE_URL REGISTRATION_URL]
// The service's two hosts, as configure takes them; by default a domain that never
// resolves, so nothing leaves this machine and the enrolment fails.
#include <quellora/Environment.h>
#include <quellora/MainQueue.h>
#include <quellora/NotificationCenter.h>
#include <quellora/QuelloraSDK.h>
#include <quellora/Subscription.h>
#include <quellora/VerificationRequest.h>
#include <quellora/VerificationResponse.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What wakes the host's main thread: work the kit queued for it, or the end of the call.
// Held by shared_ptr: the kit's threads may still call a wake-up just after it is replaced.
struct Wakes {
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
  bool callEnded = false;

  void wake(bool ended = false) {
    {
      std::lock_guard lock(mutex);
      pending = true;
      callEnded = callEnded || ended;
    }
    woken.notify_one();
  }
};

Quellora::VerificationRequest exampleRequest() {
  Quellora::VerificationRequest request;
  request.clientId = 1001;
  request.clientGroupId = 2002;
  request.frontImageBase64 = "RlJPTlQ=";  // the host's pictures, as Base64 JPEG
  request.faceImageBase64 = "RkFDRQ==";
  request.documentType = 2;
  request.deviceId = "EXAMPLE";
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  using Quellora::MainQueue;
  using Quellora::QuelloraSDK;
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: verify_without_screen [MOBILE_URL REGISTRATION_URL]\n");
    return 2;
  }
  const std::thread::id mainThread = std::this_thread::get_id();
  // By default a domain that never resolves: nothing leaves this machine.
  QuelloraSDK::shared().configure(Quellora::Environment::sandbox, argc == 3 ? argv[1] : "https://mobile.#env#.#domain#",
                                  "example.invalid", argc == 3 ? argv[2] : "https://registration.#env#.#domain#",
                                  "example.invalid", 1001, 2002, false);
  const Quellora::Subscription willSend = Quellora::NotificationCenter::defaultCenter().addObserver(
      std::string(QuelloraSDK::verificationRequestWillSendNotification),
      [mainThread](const std::string&, const nlohmann::json&, const nlohmann::json& userInfo) {
        std::printf("verification request will send, told on the %s thread: %s\n",
                    std::this_thread::get_id() == mainThread ? "main" : "another", userInfo["summary"].dump().c_str());
      });

  auto wakes = std::make_shared<Wakes>();
  MainQueue::setWakeUp([wakes] { wakes->wake(); });
  std::string outcome;
  std::thread call([&] {
    std::string step = "the enrolment";
    try {
      // Before the first direct call: one made without the certificate is cancelled.
      QuelloraSDK::shared().ensureCertificateRegistered();
      step = "the call";
      const auto response = QuelloraSDK::shared().verify(exampleRequest());
      outcome = "the service answered " + std::to_string(response->verificationData().statusCode);
    } catch (const std::exception& error) {
      outcome = step + " failed: " + error.what();
    }
    wakes->wake(true);
  });

  // The host's main loop: run what the kit queued, then sleep until it queues more.
  for (bool ended = false; !ended;) {
    MainQueue::runDue();
    std::unique_lock lock(wakes->mutex);
    wakes->woken.wait_until(lock, MainQueue::nextDue(), [&] { return wakes->pending; });
    wakes->pending = false;
    ended = wakes->callEnded;
  }
  call.join();
  MainQueue::runDue();  // what the call queued last
  MainQueue::setWakeUp({});
  std::printf("verification call ended: %s\n", outcome.c_str());
  return 0;
}
