/*
 * Tests the authentication view against AuthScreensFixture's scripted service and biometrics. Half
 * a second after it appears, the view sends a request to "auth/api/auth". For an active account it
 * shows the biometric prompt, then success, and delivers one result after 1 s, or at once on "Back
 * Home". Service failures show an error and deliver a failed result after 2 s. Biometric failures,
 * back, cancel or removal deliver no result. Time moves only through `host.advance`,
 * `untilAnswered` waits out the network stage, and the callbacks from `view()` record into
 * `results` and `cancels`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraScreen.h"
#include "screens/auth/AccountAuthenticationModel.h"
#include "tests/auth_screens/AuthScreensFixture.h"
#include "tests/platform_ui/SpinnerProbe.h"
#include "theme/ColorManager.h"
#include "testing/support/RemovableView.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using testing::ScriptedAnswer;
using Result = QuelloraAuthenticationView::AuthenticationResult;

const std::string kAuthPath = "auth/api/auth";
constexpr const char* kMember = "MEMBER-1";

// The service's HTTP status is always 200 here, so a failure comes from the envelope's statusCode,
// message or payload; the payload is a string holding JSON text.
ScriptedAnswer reply(int statusCode, const std::string& message, const std::string& payload) {
  const nlohmann::json body = {
      {"authentication_data", {{"statusCode", statusCode}, {"message", message}, {"payload", payload}}}};
  return ScriptedAnswer::json(200, body.dump());
}

using testing::Removable;

class QuelloraAuthenticationViewTest : public testing::AuthScreensFixture {
 protected:
  // Builds the view for kMember in sandbox; the last string is the reason the biometric prompt
  // receives, as `reasons()` shows. Results append to `results` and cancels count in `cancels`.
  QuelloraAuthenticationView view() {
    return {{7, 9, kMember, QuelloraVerificationView::QuelloraEnvironment::sandbox, "Authentication Required",
             "Confirm it is you"},
            [this](const Result& result) { results.push_back(result); },
            [this] { ++cancels; }};
  }
  // Runs the host until the service stage has ended.
  void untilAnswered(ScreenHost& host) {
    // The first wait ends when processing is gone or a request beyond `answeredBefore` has
    // arrived, and the second when processing has left. `answeredBefore` is then raised so the
    // next call waits for a new request. A failed ASSERT returns from this helper only.
    ASSERT_TRUE(settle(host, [&] {
      return !shows(host, "processingView") || requestCount(kAuthPath) > answeredBefore;
    }));
    ASSERT_TRUE(settle(host, [&] { return !shows(host, "processingView"); }));
    answeredBefore = requestCount(kAuthPath);
  }
  std::string errorText(const ScreenHost& host) const { return host.find(byId("errorMessage")).one().text(); }

  std::vector<Result> results;
  int cancels = 0;
  size_t answeredBefore = 0;
};

TEST_F(QuelloraAuthenticationViewTest, AnActiveAccountAndABiometricSuccessDeliverOneSuccess) {
  service->addMember(kMember, true);
  // An empty "Quellora_FCM_Token" is passed over in favour of "FCMRegistrationToken".
  platform::Services::current().userDefaults()->set("Quellora_FCM_Token", std::string());
  platform::Services::current().userDefaults()->set("FCMRegistrationToken", std::string("token-2"));
  EXPECT_EQ(AccountAuthenticationModel::getFCMTokenIfAvailable(), "token-2");
  // The 200 ms delay keeps the biometric prompt on screen long enough to observe.
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(200)});
  ScreenHost host(view());
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "processingView"));
  EXPECT_EQ(host.find(byId("authenticationTitle")).one().lineCount(), 1);
  // The processing screen's spinner turns in the scheme's secondary colour.
  const auto spinner = test::probeSpinner(host, host.find(byKind("ProgressView")).one(),
                                          *ColorManager::shared().getCurrentScheme().secondaryColor().components());
  EXPECT_EQ(spinner.spokesDrawn, 8);
  EXPECT_LT(spinner.headDistance, 0.2);
  host.advance(0.49);
  EXPECT_EQ(requestCount(kAuthPath), 0u);  // the attempt starts 0.5 s after appearance
  host.advance(0.01);
  untilAnswered(host);
  EXPECT_TRUE(shows(host, "biometricRequiredView"));
  EXPECT_EQ(reasons(), std::vector<std::string>{"Confirm it is you"});
  EXPECT_EQ(bodiesTo(kAuthPath)[0]["deviceModel"], "iPhone");
  host.advance(0.2);
  EXPECT_TRUE(shows(host, "successView"));
  // The success result waits one second: nothing at 0.99 s, exactly one at 1.0 s.
  host.advance(0.99);
  EXPECT_TRUE(results.empty());
  host.advance(0.01);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].isSuccessful);
  EXPECT_EQ(results[0].message, "Authentication successful");
  ASSERT_TRUE(results[0].accountInfo);
  EXPECT_EQ(results[0].accountInfo->accountNumber, kMember);
  // The delivered account info carries no full name.
  EXPECT_FALSE(results[0].accountInfo->fullName);
  EXPECT_TRUE(results[0].accountInfo->isActive);
  EXPECT_FALSE(results[0].errorMessage);

  // "Back Home" after the delivery adds no second result.
  host.tap(host.find(byText("Back Home")).one());
  host.advance(5.0);
  EXPECT_EQ(results.size(), 1u);
}

// The request carries the device's own model, bare, whatever the idiom (not a phone or tablet name).
TEST_F(QuelloraAuthenticationViewTest, TheRequestCarriesTheDevicesOwnModel) {
  service->addMember(kMember, true);
  const struct {
    std::string model;
    platform::UserInterfaceIdiom idiom;
  } cases[] = {{"ThinkPad", platform::UserInterfaceIdiom::pad}, {"Linux", platform::UserInterfaceIdiom::phone}};
  // Each case swaps the device before building a new host, and "deviceModel" must equal the bare
  // model, so "ThinkPad" with a pad idiom is still sent as "ThinkPad".
  for (const auto& c : cases) {
    auto device = testing::TestServices::testDevice();
    device.model = c.model;
    device.userInterfaceIdiom = c.idiom;
    services.setDevice(device);
    biometrics->enqueue({true, std::nullopt, {}});
    ScreenHost host(view());
    host.advance(0.5);
    untilAnswered(host);
    answeredBefore = requestCount(kAuthPath);
    EXPECT_EQ(bodiesTo(kAuthPath).back()["deviceModel"], c.model);
  }
}

// The "Authentication" key in the host bundle's strings file replaces the title, showing the title
// goes through the host's table.
TEST_F(QuelloraAuthenticationViewTest, TheTitleGoesThroughTheHostTextTable) {
  const auto strings = platform::Services::current().mainBundle()->bundlePath() / "en.lproj";
  std::filesystem::create_directories(strings);
  std::ofstream(strings / "Localizable.strings") << "\"Authentication\" = \"Anmeldung\";\n";
  ScreenHost host(view());
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("authenticationTitle")).one().text(), "Anmeldung");
  std::filesystem::remove_all(strings);
}

// "Back Home" before the one-second delay delivers the result at once; a second tap and later time
// add nothing.
TEST_F(QuelloraAuthenticationViewTest, BackHomeBeforeTheDelayDeliversOnceAtOnce) {
  service->addMember(kMember, true);
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(view());
  host.advance(0.5);
  untilAnswered(host);
  ASSERT_TRUE(shows(host, "successView"));
  host.tap(host.find(byText("Back Home")).one());
  EXPECT_EQ(results.size(), 1u);
  host.tap(host.find(byText("Back Home")).one());
  host.advance(5.0);
  EXPECT_EQ(results.size(), 1u);
}

// Each case scripts one answer, and its text must be a prefix of the shown error and of the
// result's error message. An empty `reasons()` shows no biometric prompt followed. A blank
// payload, an AccountActive of "1" or true, or a list with a 0 before a 1 all read as not active.
// HTTP 500 and missing fields or non-JSON give their own texts.
TEST_F(QuelloraAuthenticationViewTest, ServiceFailuresShowTheirTextAndDeliverOnceAfterTwoSeconds) {
  const struct {
    ScriptedAnswer answer;
    std::string text;
  } cases[] = {
      {reply(500, "Server busy", "[{\"AccountActive\": 1}]"), "Authentication failed: Server busy"},
      {reply(200, "ok", ""), "Invalid authentication response"},
      {reply(200, "ok", "   "), "Account is not active"},
      {reply(200, "ok", "[{\"AccountActive\": \"1\"}]"), "Account is not active"},
      {reply(200, "ok", "[{\"AccountActive\": true}]"), "Account is not active"},
      {reply(200, "ok", "[{\"AccountActive\": 0}, {\"AccountActive\": 1}]"), "Account is not active"},
      {ScriptedAnswer::json(500, "{}"), "HTTP error: 500"},
      {ScriptedAnswer::json(200, R"({"authentication_data": {"statusCode": 200}})"), "Failed to decode response"},
      {ScriptedAnswer::json(200, "garbage"), "Failed to decode response"},
  };
  for (const auto& c : cases) {
    results.clear();
    service->scriptOnce(kAuthPath, c.answer);
    ScreenHost host(view());
    host.advance(0.5);
    untilAnswered(host);
    ASSERT_TRUE(shows(host, "errorView")) << c.text;
    EXPECT_EQ(errorText(host).rfind(c.text, 0), 0u) << errorText(host);
    host.advance(1.99);
    EXPECT_TRUE(results.empty()) << c.text;
    host.advance(0.01);
    ASSERT_EQ(results.size(), 1u) << c.text;
    EXPECT_FALSE(results[0].isSuccessful);
    EXPECT_EQ(results[0].message, "Authentication failed");
    EXPECT_EQ(results[0].errorMessage.value_or("").rfind(c.text, 0), 0u);
    EXPECT_TRUE(reasons().empty());
  }
}

// The scripted inactive answer is used once, so Try Again 1 s into the 2 s failure wait reaches
// the active member. The single successful result shows the pending failure was dropped.
TEST_F(QuelloraAuthenticationViewTest, TryAgainDuringAPendingFailureGivesOneOutcome) {
  service->scriptOnce(kAuthPath, reply(200, "ok", "[{\"AccountActive\": 0}]"));
  service->addMember(kMember, true);
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(view());
  host.advance(0.5);
  untilAnswered(host);
  ASSERT_TRUE(shows(host, "errorView"));
  host.advance(1.0);
  host.tap(host.find(byText("Try Again")).one());
  EXPECT_TRUE(shows(host, "processingView"));
  host.advance(0.5);
  untilAnswered(host);
  host.advance(5.0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].isSuccessful);
}

// Back after a 404 error calls onCancel once and drops the pending failure. In the second part,
// removing the view through the binding drops it too.
TEST_F(QuelloraAuthenticationViewTest, BackOrLeavingDuringAnAttemptDeliversNothingLater) {
  service->scriptOnce(kAuthPath, reply(404, "Member not found", ""));
  ScreenHost host(view());
  host.advance(0.5);
  untilAnswered(host);
  tap(host, "authenticationBack");
  EXPECT_EQ(cancels, 1);
  host.advance(5.0);
  EXPECT_TRUE(results.empty());

  service->scriptOnce(kAuthPath, reply(404, "Member not found", ""));
  auto shown = std::make_shared<Binding<bool>>();
  ScreenHost second(Removable{shown, view()});
  second.advance(0.5);
  untilAnswered(second);
  shown->set(false);
  second.runUntilIdle();
  second.advance(5.0);
  EXPECT_TRUE(results.empty());
}

// Back before the delayed start, or while the prompt is up, ends the attempt: nothing is
// sent later and no outcome follows the cancel, even with the view still shown.
TEST_F(QuelloraAuthenticationViewTest, BackBeforeTheStartOrDuringThePromptEndsTheAttempt) {
  service->addMember(kMember, true);
  ScreenHost early(view());
  // Back at 0.2 s, before the 0.5 s start, means no request is ever sent.
  early.advance(0.2);
  tap(early, "authenticationBack");
  early.advance(5.0);
  EXPECT_EQ(requestCount(kAuthPath), 0u);
  EXPECT_EQ(cancels, 1);

  // The 500 ms biometric delay keeps the prompt up when back is tapped.
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(500)});
  ScreenHost prompting(view());
  prompting.advance(0.5);
  untilAnswered(prompting);
  ASSERT_TRUE(shows(prompting, "biometricRequiredView"));
  tap(prompting, "authenticationBack");
  prompting.advance(5.0);
  EXPECT_EQ(cancels, 2);
  EXPECT_TRUE(results.empty());
}

// When evaluation is refused, the refusal's code picks the text; when it is allowed, the queued
// failed check's code does, and no code gives the generic text. No case delivers a result or calls
// onCancel.
TEST_F(QuelloraAuthenticationViewTest, BiometricFailuresShowTheirTextAndDeliverNothing) {
  service->addMember(kMember, true);
  const struct {
    bool canEvaluate;
    std::optional<platform::auth::BiometricErrorCode> code;
    std::string text;
  } cases[] = {
      {false, Code::notEnrolled, "No biometric authentication is set up on this device"},
      {false, Code::lockout, "Biometric authentication is locked. Please try again later."},
      {false, Code::notAvailable, "Biometric authentication is not available on this device"},
      {true, Code::failed, "Biometric authentication failed"},
      {true, std::nullopt, "Authentication failed"},
  };
  for (const auto& c : cases) {
    // The code goes to `setCanEvaluate` only when evaluation is refused; otherwise it rides on the
    // queued check.
    biometrics->setCanEvaluate({c.canEvaluate, c.canEvaluate ? std::nullopt : c.code});
    if (c.canEvaluate) biometrics->enqueue({false, c.code, {}});
    ScreenHost host(view());
    host.advance(0.5);
    untilAnswered(host);
    ASSERT_TRUE(settle(host, [&] { return shows(host, "errorView"); })) << c.text;
    EXPECT_EQ(errorText(host), c.text);
    host.advance(5.0);
  }
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(cancels, 0);
}

// A user cancel shows the generic text and calls onCancel without delivering a result.
TEST_F(QuelloraAuthenticationViewTest, CancellingThePromptCallsOnCancelOnly) {
  service->addMember(kMember, true);
  biometrics->enqueue({false, Code::userCancel, {}});
  ScreenHost host(view());
  host.advance(0.5);
  untilAnswered(host);
  ASSERT_TRUE(settle(host, [&] { return shows(host, "errorView"); }));
  EXPECT_EQ(errorText(host), "Authentication failed");
  host.advance(5.0);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(results.empty());
}

// A host that only has the public screen class: the run from processing to the
// success screen and the result the host is handed.
TEST_F(QuelloraAuthenticationViewTest, AHostShowsTheViewInAQuelloraScreenAndGetsItsResult) {
  service->addMember(kMember, true);
  biometrics->enqueue({true, std::nullopt, {}});
  // The screen runs the request on real time, so `runUntil` polls `runDue` up to 4000 times at 5
  // ms, about 20 s. The delays follow the fixture's manual clock, and `dynamic_cast` throws if the
  // clock is of another type.
  QuelloraScreen screen(view());
  screen.runDue();
  auto showing = [&](const std::string& text) {
    const auto shown = screen.texts();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  };
  EXPECT_TRUE(showing("Authentication"));
  EXPECT_TRUE(showing("Processing"));
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      screen.runDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  auto& clock = dynamic_cast<platform::ManualClock&>(*platform::Services::current().clock());
  clock.advance(std::chrono::milliseconds(500));  // the attempt starts 0.5 s after appearance
  ASSERT_TRUE(runUntil([&] { return showing("Authentication Successful!"); }));
  EXPECT_EQ(requestCount(kAuthPath), 1u);
  EXPECT_TRUE(results.empty());
  // Advancing the manual clock one second releases the held success result on the next `runDue`.
  clock.advance(std::chrono::seconds(1));
  screen.runDue();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].isSuccessful);
  EXPECT_EQ(cancels, 0);
  // `tap` reports that the button was found; a result already delivered is not delivered again.
  EXPECT_TRUE(screen.tap("Back Home"));
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace
}  // namespace Quellora
