/*
 * Builds a demo home for the flow runner: the logo splash, then IntroHomeView with observers that
 * record outcomes into the shared FlowOutcome. The setup stores the kit's environment in user
 * defaults and queues one scripted biometric success. Without the caller's tap script, it makes a
 * verify run and then an authenticate run in the same process, so the second can use what the
 * first stored. It finishes by writing a page that links both runs.
 */
#include "HomeScreensDemo.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "FlowScreensDemo.h"
#include "platform/Services.h"
#include "platform/auth/ScriptedBiometricPolicy.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraSDK.h"
#include "screens/auth/IntroHomeView.h"
#include "screens/auth/IntroLogoSplashView.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {

// The logo splash until it reports its end, then the home screen.
struct DemoHome {
  std::shared_ptr<FlowOutcome> outcome;

  View body(Ctx& ctx) const {
    // Once the splash's end callback has set this state, the home screen is rendered instead of
    // the splash.
    auto splashDone = ctx.state<bool>("splashDone", false);
    if (!splashDone.get()) {
      return IntroLogoSplashView({}, [done = splashDone.binding()] { done.set(true); });
    }
    IntroHomeView home;
    // Verification and authentication each count as a completion, but only verification stores a
    // result.
    home.observer.verified = [outcome = outcome](const VerificationResult& result) {
      ++outcome->completions;
      outcome->result = result;
      reportToHost(result.isSuccessful ? "onCompletion (verified)" : "onCompletion (not verified)");
    };
    home.observer.authenticated = [outcome = outcome](const QuelloraAuthenticationView::AuthenticationResult& result) {
      ++outcome->completions;
      reportToHost(result.isSuccessful ? "authentication (authenticated)" : "authentication (not authenticated)");
    };
    home.observer.cancelled = [outcome = outcome] {
      ++outcome->cancels;
      reportToHost("onCancel");
    };
    return home;
  }
};

View homeRoot(std::shared_ptr<FlowOutcome> outcome) { return DemoHome{std::move(outcome)}; }

// Truncates any earlier page. The links are relative to `out`, so they match the verify and
// authenticate subfolders chosen below.
void writeRunsIndex(const std::filesystem::path& out) {
  std::ofstream index(out / "index.html", std::ios::trunc);
  index << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Demo home runs</title>\n"
           "<style>body{font-family:sans-serif;margin:2em}a{display:block;margin:1em 0;font-size:1.2em}</style>\n"
           "<h1>Demo home: two runs</h1>\n"
           "<a href=\"verify/index.html\">1. Splash, home, verify: the whole flow and the result alert</a>\n"
           "<a href=\"authenticate/index.html\">2. Splash, home, authenticate the member the first run stored</a>\n";
}
}  // namespace

int runHomeScreensDemo(const ScreenDemoOptions& options) {
  auto& services = platform::Services::current();
  // The home keeps and reads the member id under the environment the kit runs in.
  const std::string environment(rawValue(QuelloraSDK::shared().environment()));
  services.userDefaults()->set("appEnvironment", environment);
  auto biometrics = std::make_shared<platform::auth::ScriptedBiometricPolicy>(services.globalQueue(), services.clock());
  // The one queued check succeeds after 1.5 s.
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(1500)});  // the owner looks at the phone
  services.setBiometrics(biometrics);
  std::printf("Demo home: environment %s\n", environment.c_str());
  // A caller's tap script means a single run straight into options.out, with no links page.
  if (options.taps) return runFlowScreensDemo(options, homeRoot);

  ScreenDemoOptions verify = options;
  verify.out = options.out / "verify";
  const int verified = runFlowScreensDemo(verify, homeRoot);
  ScreenDemoOptions authenticate = options;
  authenticate.out = options.out / "authenticate";
  authenticate.taps = std::filesystem::path(QUELLORA_HOST_DIR) / "home-authenticate-taps.jsonl";
  authenticate.minimumSeconds = 9;  // the service, the owner's check and the way back home
  // Authentication is attempted only after a successful verify run, since it depends on the member
  // that run stored. Otherwise it counts as failed.
  const int authenticated = verified == 0 ? runFlowScreensDemo(authenticate, homeRoot) : 1;
  // The page is written even when a run failed, so the frames that were produced can still be
  // browsed.
  writeRunsIndex(options.out);
  std::printf("Demo home: runs in %s/index.html\n", options.out.string().c_str());
  return verified == 0 && authenticated == 0 ? 0 : 1;
}

}  // namespace QuelloraHost
