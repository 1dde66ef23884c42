/*
 * Hosts one of two kit screens in the screen demo runner and checks what it reports.
 * runAuthScreensDemo enrols the client certificate and installs a scripted biometric policy with
 * one queued success. It writes a default tap script when none is given and, for approval, creates
 * a test push and hands it to the notification state before hosting. OutcomeHost wraps the screen
 * so each report goes to the host, into a shared string the runner polls to stop, and into view
 * state that draws a banner. The exit status is 0 only when the runner returns 0 and the report
 * equals the expected text.
 */
#include "AuthScreensDemo.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Services.h"
#include "platform/auth/ScriptedBiometricPolicy.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalView.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraSDK.h"
#include "screens/auth/RequestScreen.h"
#include "service/CertificateManager.h"

namespace QuelloraHost {

using namespace Quellora::platform::ui;

namespace {
// The host around the kit's screen: it shows what the screen reported last.
struct OutcomeHost {
  AuthScreens which;
  std::string member;
  // The shared string is shared with the runner's finished predicate and with the caller, so the
  // last report outlives the host's view rebuilds.
  std::shared_ptr<std::string> outcome;

  View body(Ctx& ctx) const {
    // The "outcome" state starts empty, and an empty value means no banner.
    auto shown = ctx.state<std::string>("outcome", "");
    // The lambda captures the binding and the pointer by value, so it stays usable after body
    // returns. Each report updates all three destinations in order.
    auto report = [binding = shown.binding(), outcome = outcome](const std::string& text) {
      reportToHost(text);
      *outcome = text;
      binding.set(text);
    };
    View screen;
    if (which == AuthScreens::approval) {
      // Cancelling reports the literal "cancel", which never equals the expected text, so a
      // cancelled run exits with 1.
      screen = View(Quellora::ApprovalView{report, [report] { report("cancel"); }})
                   .environmentObject(Quellora::sharedNotificationStateObject());
    } else {
      Quellora::QuelloraAuthenticationView::Configuration configuration;
      configuration.clientId = 1001;
      configuration.clientGroupId = 2002;
      configuration.accountNumber = member;
      screen = Quellora::QuelloraAuthenticationView{
          configuration,
          [report](const Quellora::QuelloraAuthenticationView::AuthenticationResult& result) {
            // A failure joins the message and the error: "Failed" with "timeout" gives "Failed:
            // timeout", and a missing error leaves a trailing ": ".
            report(result.isSuccessful ? result.message : result.message + ": " + result.errorMessage.value_or(""));
          },
          [report] { report("cancel"); }};
    }
    View banner = Optional(shown.get().empty() ? std::nullopt
                                               : std::optional<View>(Text::verbatim("onCompletion: " + shown.get())
                                                                         .font(Font::system(15, FontWeight::semibold))
                                                                         .foregroundColor(Color::white())
                                                                         .padding(12)
                                                                         .background(Color::rgb(0, 0, 0, 0.75))
                                                                         .cornerRadius(10)
                                                                         .padding(edge(Edge::top), 110)));
    // The banner sits above the screen, aligned to the top and padded 110 down from it.
    return ZStack(Alignment::top(), {screen, banner});
  }
};

void writeTaps(const std::filesystem::path& file, const char* lines) {
  // trunc replaces any script left by an earlier run in the same folder.
  std::ofstream out(file, std::ios::trunc);
  out << lines;
}
}  // namespace

bool enrolClientCertificate() {
  try {
    // Only std::exception is turned into false with a message; anything else propagates to the
    // caller.
    Quellora::CertificateManager::shared().checkAndGenerateCertificate();
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "enrolment failed: %s\n", error.what());
    return false;
  }
}

int runAuthScreensDemo(AuthScreens which, const ScreenDemoOptions& options, const char* member) {
  using namespace Quellora;
  auto& services = platform::Services::current();
  if (!enrolClientCertificate()) return 1;
  auto biometrics = std::make_shared<platform::auth::ScriptedBiometricPolicy>(services.globalQueue(), services.clock());
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(1500)});  // the owner looks at the phone
  services.setBiometrics(biometrics);

  // The options are copied so the caller's struct is untouched. The output folder and its parents
  // are created if missing.
  ScreenDemoOptions run = options;
  std::filesystem::create_directories(run.out);
  // The default script is written only when the caller gives none. Approval taps #approveButton at
  // 4, and authentication taps "Back Home" at 6.
  if (!run.taps) {
    run.taps = run.out / "taps.jsonl";
    writeTaps(*run.taps, which == AuthScreens::approval ? "{\"at\": 4, \"tap\": \"#approveButton\"}\n"
                                                        : "{\"at\": 6, \"tap\": \"Back Home\"}\n");
  }
  if (which == AuthScreens::approval) {
    const auto push = QuelloraSDK::shared().sendApprovalRequest();
    if (!push.requestId) {
      std::fprintf(stderr, "test push failed: %s\n", push.message.c_str());
      return 1;
    }
    std::printf("Approval screens: test push %lld\n", static_cast<long long>(*push.requestId));
    AppNotificationState::shared().handleApprovalNotification(
        *push.requestId, "Sign-in approval", "Approve the sign-in to your account from a new device?");
    // The queue is drained so the notification is in the shared state before the approval screen
    // is built.
    services.mainQueue()->runPending();
  } else {
    std::printf("Authentication screens: member %s\n", member);
  }
  auto outcome = std::make_shared<std::string>();
  run.finished = [outcome] { return !outcome->empty(); };  // the answer goes out on a worker after the last tap
  const int status = runScreenDemo(OutcomeHost{which, member, outcome}, run);
  // The approval screen reports "yes" on approval, and the authentication screen reports its
  // success message.
  const std::string expected = which == AuthScreens::approval ? "yes" : "Authentication successful";
  std::printf("  outcome: %s (expected %s)\n", outcome->c_str(), expected.c_str());
  return status == 0 && *outcome == expected ? 0 : 1;
}

}  // namespace QuelloraHost
