/*
 * Hosts, one after another, the screens no flow run reaches, each built from a table entry with
 * its own tap script and minimum duration, through `runScreenDemo` into its own subfolder, then
 * writes a top index linking to them. Before any screen runs, it enrols the client certificate and
 * sends a test push so that the request entry screen has a pending request; a failure in either
 * returns 1 before any screen is hosted. Each screen gets a fresh scripted biometric policy, and
 * the details screen gets a stored verification outcome just before it runs.
 */
#include "MoreScreensDemo.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AuthScreensDemo.h"
#include "ScreenDemo.h"
#include "platform/Services.h"
#include "platform/auth/ScriptedBiometricPolicy.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "quellora/AppNotificationState.h"
#include "quellora/AuthenticationRequestEntryView.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationResponse.h"
#include "screens/auth/ApprovalResponseView.h"
#include "screens/auth/AuthenticationRequestResponseView.h"
#include "screens/auth/AuthenticationResponseView.h"
#include "screens/auth/SplashView.h"
#include "screens/flow/CollectOktaIDView.h"
#include "screens/auth/RequestScreen.h"
#include "screens/flow/VerificationDataView.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {

struct Screen {
  std::string folder;
  std::string title;
  // Called once per run, so each screen is built fresh from the state stored just before it.
  std::function<View()> make;
  const char* taps;  // JSON Lines, may be empty
  double seconds;     // the run lasts at least this long
};

// A verification the service answered, as the details screen reads it.
void storeVerifiedOutcome() {
  VerificationResponse::Outcome outcome;
  outcome.accountNumber = "DEMO-MEMBER-0001";
  outcome.documentStatus = "Pass";
  outcome.personResult = "Pass";
  outcome.personRating = "Low";
  outcome.personScore = 72;
  outcome.documentScore = 91;
  outcome.faceMatchCore = 88;
  outcome.antiSpoofingFaceScore = 97;
  VerificationResponse::shared()->setOutcome(outcome);
  // Stored in user defaults under "accountFullName", next to the outcome set above.
  platform::Services::current().userDefaults()->set("accountFullName", "Anna Maria Eriksson");
}

// A test push of the service, recorded as the pushed request the entry and answer screens act on
// for the service's demo member.
bool pushRequest() {
  platform::Services::current().userDefaults()->set("accountNumber", "DEMO-MEMBER-0001");
  const auto push = QuelloraSDK::shared().sendApprovalRequest();
  // A push without a request id failed; its message is printed and the whole demo stops with 1.
  if (!push.requestId) {
    std::fprintf(stderr, "test push failed: %s\n", push.message.c_str());
    return false;
  }
  AppNotificationState::shared().handleApprovalNotification(*push.requestId, "Sign-in request",
                                                            "Confirm the sign-in to your account from a new device?");
  // Runs the main queue's pending work before any screen is built.
  platform::Services::current().mainQueue()->runPending();
  return true;
}

std::vector<Screen> screens() {
  // Both helpers capture the event name by value: `answered("onGoNext")` called with "yes" reports
  // "onGoNext yes".
  auto toHost = [](std::string what) { return [what] { reportToHost(what); }; };
  auto answered = [](std::string what) { return [what](const std::string& answer) { reportToHost(what + " " + answer); }; };
  // Each script line taps a label, a "#" test id or types text at its "at" second; for the Okta
  // entry the field is tapped at 0.5 s, text typed at 0.8 s and continue tapped at 1.4 s, with the
  // run lasting at least 2 s.
  return {
      {"splash", "SplashView: the logo splash, then onSplashComplete",
       [=] {
         SplashView splash;
         splash.onSplashComplete = toHost("onSplashComplete");
         return View(splash);
       },
       "", 2.5},
      {"okta-entry", "CollectOktaIDView: an Okta user id typed and stored",
       [=] {
         return View(CollectOktaIDView{std::nullopt, QuelloraVerificationView::QuelloraEnvironment::sandbox,
                                       toHost("onComplete (Okta id stored)"), toHost("onBack")});
       },
       "{\"at\": 0.5, \"tap\": \"#oktaIDField\"}\n{\"at\": 0.8, \"type\": \"00u-demo-member\"}\n"
       "{\"at\": 1.4, \"tap\": \"#continueButton\"}\n",
       2},
      {"verification-details", "VerificationDataView: the last verification's details",
       [=] { return View(VerificationDataView{toHost("onGoNext")}); }, "", 1},
      {"approval-result", "ApprovalResponseView: an approval delivered",
       [=] { return View(ApprovalResponseView("yes", "Response submitted", true, toHost("onGoNext"))); },
       "{\"at\": 1, \"tap\": \"Done\"}\n", 1},
      {"authentication-request-result", "AuthenticationRequestResponseView: a denial delivered",
       [=] {
         return View(AuthenticationRequestResponseView("no", "Response submitted", true, answered("onGoNext")));
       },
       "{\"at\": 1, \"tap\": \"Done\"}\n", 1},
      {"authentication-result", "AuthenticationResponseView: the answer sent to the service, then its reply",
       [=] { return View(AuthenticationResponseView{"yes", answered("onGoNext")}); },
       "{\"at\": 2.5, \"tap\": \"Done\"}\n", 3},
      {"authentication-request", "AuthenticationRequestEntryView: a pushed request approved after the owner's check",
       [=] {
         // The entry view gets the shared notification state through the environment, where
         // `pushRequest` recorded the request.
         return View(AuthenticationRequestEntryView{answered("onCompletion"), toHost("onCancel")})
             .environmentObject(sharedNotificationStateObject());
       },
       "{\"at\": 4, \"tap\": \"#approveButton\"}\n", 6},
  };
}

void writeIndex(const std::filesystem::path& out, const std::vector<Screen>& shown) {
  std::ofstream index(out / "index.html", std::ios::trunc);
  index << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>More screens</title>\n"
           "<style>body{font-family:sans-serif;margin:2em}a{display:block;margin:1em 0;font-size:1.2em}</style>\n"
           "<h1>The screens no flow run reaches</h1>\n";
  // Links appear in table order, one per screen folder's own index.html.
  for (const Screen& screen : shown) index << "<a href=\"" << screen.folder << "/index.html\">" << screen.title << "</a>\n";
}
}  // namespace

int runMoreScreensDemo(const std::filesystem::path& out) {
  auto& services = platform::Services::current();
  // Short-circuit evaluation skips the push when enrolment fails.
  if (!enrolClientCertificate() || !pushRequest()) return 1;
  int failed = 0;
  const std::vector<Screen> all = screens();
  for (const Screen& screen : all) {
    // A new policy per screen, so the single success queued below is not used up by an earlier
    // screen.
    auto biometrics = std::make_shared<platform::auth::ScriptedBiometricPolicy>(services.globalQueue(), services.clock());
    biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(1500)});  // the owner looks at the phone
    services.setBiometrics(biometrics);
    // Chosen by folder name, so renaming that entry's folder leaves the details screen without an
    // outcome.
    if (screen.folder == "verification-details") storeVerifiedOutcome();
    ScreenDemoOptions options;
    options.out = out / screen.folder;
    // 20 seconds is the cap; a run ends sooner once its script is done, no ending tracks remain
    // and `minimumSeconds` has passed.
    options.seconds = 20;
    options.minimumSeconds = screen.seconds;
    // With a step at 4 s, a target may appear as late as 14 s before the step fails.
    options.targetWait = 10;  // a busy machine may show a tap's target late
    std::filesystem::create_directories(options.out);
    // An empty script leaves `taps` unset, so the screen runs without a script.
    if (*screen.taps) {
      options.taps = options.out / "taps.jsonl";
      std::ofstream(*options.taps) << screen.taps;
    }
    std::printf("%s\n", screen.title.c_str());
    // A failed screen is counted, but the loop goes on, so every screen and the index are still
    // written.
    if (runScreenDemo(screen.make(), options) != 0) ++failed;
  }
  writeIndex(out, all);
  std::printf("More screens: %zu screens in %s/index.html\n", all.size(), out.string().c_str());
  return failed == 0 ? 0 : 1;
}

}  // namespace QuelloraHost
