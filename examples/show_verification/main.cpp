// Shows the kit's verification screen the way a Linux host does: configures the
// kit for the sandbox, observes the kit's notifications, hands it a push token and
// forwards it a push, shows QuelloraVerificationView in a QuelloraScreen, writes
// its first frame as PNG, prints the texts on it, then closes the verification
// with its Back control as a user would and prints what the host was told.
// Needs no camera, network service or reader. Usage: show_verification FRAME.png
#include <quellora/Environment.h>
#include <quellora/Error.h>
#include <quellora/NotificationCenter.h>
#include <quellora/QuelloraSDK.h>
#include <quellora/QuelloraScreen.h>
#include <quellora/QuelloraVerificationView.h>
#include <quellora/SDKNotificationBridge.h>
#include <quellora/Subscription.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Quellora::QuelloraScreen;
using Quellora::QuelloraVerificationView;

// What the verification ended with, once it has ended.
std::optional<std::string> outcome;

QuelloraVerificationView verificationView() {
  const QuelloraVerificationView::Configuration configuration(1001, 2002, QuelloraVerificationView::QuelloraEnvironment::sandbox,
                                                              std::nullopt);
  return QuelloraVerificationView(
      configuration,
      [](const Quellora::VerificationResult& result) {
        outcome = std::string("completed: ") + (result.isSuccessful ? "verified" : "not verified") +
                  (result.errorMessage ? " (" + *result.errorMessage + ")" : "");
      },
      [] { outcome = "cancelled by the user"; });
}

// Prints what the kit posts on the default notification centre: the push token, a
// verification request about to go out, and the pushes the host forwards.
std::vector<Quellora::Subscription> observeTheKit() {
  using Quellora::QuelloraSDK;
  using nlohmann::json;
  auto& center = Quellora::NotificationCenter::defaultCenter();
  std::vector<Quellora::Subscription> subscriptions;
  subscriptions.push_back(center.addObserver(std::string(QuelloraSDK::fcmTokenUpdatedNotification),
                                             [](const std::string&, const json&, const json& userInfo) {
                                               std::printf("push token updated: %s\n",
                                                           userInfo.value("token", "").c_str());
                                             }));
  subscriptions.push_back(center.addObserver(std::string(QuelloraSDK::verificationRequestWillSendNotification),
                                             [](const std::string&, const json&, const json& userInfo) {
                                               std::printf("verification request will send: %s\n",
                                                           userInfo["summary"].dump().c_str());
                                             }));
  subscriptions.push_back(center.addObserver(std::string(Quellora::SDKNotificationBridge::notificationReceived),
                                             [](const std::string&, const json& record, const json&) {
                                               std::printf("push received: %s (%s)\n",
                                                           record["type"].get<std::string>().c_str(),
                                                           record["message"].get<std::string>().c_str());
                                             }));
  return subscriptions;
}

// What wakes the loop: work the kit queued for it. Held by shared_ptr: the kit's
// threads may still call a wake-up just after it is replaced.
struct Wakes {
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
};

// Runs the screen on the real clock until the verification has ended or `limit` has
// passed, drawing what changed and sleeping until the screen has work: its picture's
// next change, or a wake-up from the kit (timers and background work hand theirs
// over that way).
void runUntilEnded(QuelloraScreen& screen, std::chrono::seconds limit) {
  auto wakes = std::make_shared<Wakes>();
  screen.setWakeUp([wakes] {
    {
      std::lock_guard lock(wakes->mutex);
      wakes->pending = true;
    }
    wakes->woken.notify_one();
  });
  const auto end = std::chrono::system_clock::now() + limit;
  while (!outcome && std::chrono::system_clock::now() < end) {
    screen.runDue();
    if (screen.changed()) screen.frame();  // a window would show it
    std::unique_lock lock(wakes->mutex);
    wakes->woken.wait_until(lock, std::min(screen.nextDue(), end), [&] { return wakes->pending; });
    wakes->pending = false;
  }
  screen.setWakeUp({});
}

// Shows the screen, writes its first frame to `frameFile`, then closes the verification.
int show(const char* frameFile) {
  // A domain that never resolves: configure's background enrolment reaches no one from an example.
  Quellora::QuelloraSDK::shared().configure(Quellora::Environment::sandbox, "https://mobile.#env#.#domain#",
                                            "example.invalid", "https://registration.#env#.#domain#",
                                            "example.invalid", 1001, 2002, false);
  const std::vector<Quellora::Subscription> subscriptions = observeTheKit();
  // The host's push service hands it a token and the kit's pushes, which it passes on.
  Quellora::QuelloraSDK::shared().setFCMToken("example-token");
  Quellora::SDKNotificationBridge::shared().processNotification(
      {{"type", "approval"}, {"message", "Approve the sign-in?"}, {"requestId", 17}});
  // The verification call hands the kit each request body just before it posts it; the
  // notification comes on the thread that runs the kit's main queue: the screen's runDue below.
  Quellora::QuelloraSDK::shared().captureVerificationRequestPayload(
      {{"deviceId", "EXAMPLE"}, {"frontImageBase64", "QUJD"}, {"backImageBase64", ""}});
  QuelloraScreen screen(verificationView());
  screen.runDue();
  screen.writePNG(frameFile);
  const QuelloraScreen::Size size = screen.size();
  std::printf("first frame (%g x %g points) written to %s\n", size.width, size.height, frameFile);
  std::printf("texts on screen:\n");
  for (const std::string& text : screen.texts()) std::printf("  %s\n", text.c_str());

  if (!screen.tap("Back")) {
    std::fprintf(stderr, "no Back control on screen to close the verification\n");
    return 1;
  }
  runUntilEnded(screen, std::chrono::seconds(10));
  if (!outcome) {
    std::fprintf(stderr, "the verification did not end\n");
    return 1;
  }
  std::printf("verification ended: %s\n", outcome->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FRAME.png\n", argv[0]);
    return 2;
  }
  // The kit refuses a screen it cannot show (its resources missing) and a frame it cannot write.
  try {
    return show(argv[1]);
  } catch (const Quellora::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
