/*
 * Tests the processing screen, which runs a verification either through a supplied verify function
 * or through the fixture's scripted service, and then reports the outcome. A success goes to the
 * result callback at once, while the spinner is still shown, and stores the returned name. A
 * failure shows the failure panel and hands its result on two seconds later, unless the screen is
 * left or back is pressed first. A final failure is not handed on, and only the panel's back
 * button acts. Time is driven through the host clock, so each delay can be checked to a hundredth
 * of a second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "documents/PhotoID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/flow/VerificationProcessingView.h"
#include "tests/platform_ui/SpinnerProbe.h"
#include "tests/screens_flow/FlowFixture.h"
#include "theme/ColorManager.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

class VerificationProcessingViewTest : public testing::FlowFixture {
 protected:
  // Results are collected in results and back presses counted in backs. A verify function replaces
  // the service call; without one, the call goes through the scripted service.
  VerificationProcessingView view(std::function<VerificationResult()> verify = nullptr) {
    return {std::nullopt, 0, [this](const VerificationResult& result) { results.push_back(result); }, nullptr,
            [this] { ++backs; }, std::move(verify)};
  }
  std::string message(const ScreenHost& host) const { return host.find(byId("processingMessage")).one().text(); }
  static void tapBack(ScreenHost& host) {
    host.tap(host.find(byText(documentscreen::kitString("verify_process_fail_backButtonLabel"))).one());
  }
  bool failurePanel(const ScreenHost& host) const { return shows(host, "processingFailure"); }
  // Waits until the screen has either reported a result or shown the failure panel.
  void untilAnswered(ScreenHost& host) {
    ASSERT_TRUE(settle(host, [&] { return !results.empty() || failurePanel(host); }));
  }

  std::vector<VerificationResult> results;
  int backs = 0;
};

TEST_F(VerificationProcessingViewTest, ASuccessIsHandedOnAtOnceUnderTheSpinnerAndStoresTheName) {
  captureId();
  ScreenHost host(view());
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "processingProgress"));
  // The large spinner turns in the scheme's secondary colour.
  const auto spinner = test::probeSpinner(host, host.find(byKind("ProgressView")).one(),
                                          *ColorManager::shared().getCurrentScheme().secondaryColor().components());
  EXPECT_EQ(spinner.spokesDrawn, 8);
  EXPECT_LT(spinner.headDistance, 0.2);
  EXPECT_EQ(message(host), "Please do not close the application while we process your request. This can take up to "
                           "a minute to process.");
  untilAnswered(host);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].isSuccessful) << results[0].errorMessage.value_or("");
  // The spinner is still on screen after the success has been reported.
  EXPECT_TRUE(shows(host, "processingProgress"));
  EXPECT_EQ(platform::Services::current().userDefaults()->string("accountFullName"), results[0].fullName);
  EXPECT_EQ(verificationCalls(), 1u);
  // Running the clock on shows that no second result follows the success.
  host.advance(5.0);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(VerificationProcessingViewTest, BadRepliesReachTheFailurePanelWithTheirTextAndOneOutcomeTwoSecondsLater) {
  // Each case scripts one bad answer: a failed HTTP status, a failed status inside a 200 envelope,
  // a body that is not an envelope, a payload that is not JSON, and a failed status delayed by 400
  // ms.
  const struct {
    const char* name;
    testing::ScriptedAnswer answer;
    std::string text;  // the start of the panel's text
  } cases[] = {
      {"5xx", testing::ScriptedAnswer::json(503, "{}"), "HTTP response code was not successful (503)"},
      {"5xx in the envelope",
       testing::ScriptedAnswer::json(200, R"({"verification_data": {"statusCode": 500, "message": "down"}})"),
       "HTTP response code was not successful (500)"},
      {"not an envelope", testing::ScriptedAnswer::json(200, "not an envelope"), "General error occurred: "},
      {"payload not JSON",
       testing::ScriptedAnswer::json(
           200, R"({"verification_data": {"statusCode": 200, "message": "ok", "payload": "{oops"}})"),
       "Error decoding JSON data: "},
      {"slow 5xx", testing::ScriptedAnswer::json(502, "{}").delayed(400ms),
       "HTTP response code was not successful (502)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    captureId();
    service->script(kVerifyPath, c.answer);
    ScreenHost host(view());
    untilAnswered(host);
    ASSERT_TRUE(failurePanel(host));
    EXPECT_TRUE(message(host).starts_with(c.text)) << message(host);
    EXPECT_TRUE(results.empty());
    // At 1.99 seconds nothing has been handed on. The next hundredth of a second reaches the
    // two-second mark, and exactly one failed result arrives carrying the panel's text.
    host.advance(1.99);
    EXPECT_TRUE(results.empty());
    host.advance(0.01);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].isSuccessful);
    EXPECT_TRUE(results[0].errorMessage->starts_with(c.text));
    // Ten more seconds bring no repeat of the result.
    host.advance(10.0);
    EXPECT_EQ(results.size(), 1u);
  }
}

TEST_F(VerificationProcessingViewTest, InactiveAccountTextsInAnyCaseStayOnThePanelUntilItsButton) {
  for (const std::string text : {"ACCOUNT NOT ACTIVE", "Sorry: Account Inactive for now",
                                 "verification is Not Possible At This Time."}) {
    SCOPED_TRACE(text);
    results.clear();
    backs = 0;
    // Each text holds an inactive-account phrase in a different letter case and amid other words,
    // and each is treated as final.
    ScreenHost host(view([text] {
      VerificationResult failed;
      failed.errorMessage = text;
      failed.requiresRecapture = true;  // a matching text is final even with a recapture
      failed.recaptureType = DocumentRecaptureType::imageQualityError;
      return failed;
    }));
    untilAnswered(host);
    ASSERT_TRUE(failurePanel(host));
    // The panel shows the kit's failure text rather than the text the verification returned.
    EXPECT_EQ(message(host), documentscreen::kitString("verify_process_fail_viewText"));
    // After ten seconds the final failure has still not been handed on; only the back button acts.
    host.advance(10.0);
    EXPECT_TRUE(results.empty());
    tapBack(host);
    EXPECT_EQ(backs, 1);
  }
  // isFinalFailure rejects a text without a final phrase and a missing message.
  EXPECT_FALSE(VerificationProcessingView::isFinalFailure("account active"));
  EXPECT_FALSE(VerificationProcessingView::isFinalFailure(std::nullopt));
}

TEST_F(VerificationProcessingViewTest, ASuccessWithoutANameKeepsTheStoredOneAndAFailureWithoutTextShowsTheKitText) {
  auto defaults = platform::Services::current().userDefaults();
  defaults->set("accountFullName", std::string("Earlier Name"));
  ScreenHost host(view([] {
    VerificationResult passed;
    passed.isSuccessful = true;
    return passed;
  }));
  untilAnswered(host);
  ASSERT_EQ(results.size(), 1u);
  // A success with no name leaves the stored name as it was.
  EXPECT_EQ(defaults->string("accountFullName"), "Earlier Name");

  results.clear();
  ScreenHost failed(view([] { return VerificationResult{}; }));
  untilAnswered(failed);
  ASSERT_TRUE(failurePanel(failed));
  // A failure with no message shows the kit text, and the result handed on two seconds later still
  // has no message.
  EXPECT_EQ(message(failed), documentscreen::kitString("verify_process_fail_viewText"));
  failed.advance(2.0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].errorMessage);
}

TEST_F(VerificationProcessingViewTest, TheDeveloperBlockShowsOnlyInDeveloperMode) {
  auto defaults = platform::Services::current().userDefaults();
  const auto blocked = [] { return VerificationResult{}; };
  {
    ScreenHost host(view(blocked));
    host.runUntilIdle();
    // Developer mode is off, so the block is absent.
    EXPECT_FALSE(shows(host, "developerBlock"));
  }
  defaults->set("isDeveloperMode", true);
  {
    ScreenHost host(view(blocked));
    host.runUntilIdle();
    ASSERT_TRUE(shows(host, "developerBlock"));
    // With no front scan stored, the block holds no image.
    EXPECT_EQ(host.find(byKind("Image").within(host.find(byId("developerBlock")).one())).count(), 0u);
    EXPECT_GT(host.find(byText("DEVELOPER MODE")).count(), 0u);
  }
  // Once a front scan is stored, the block shows exactly one image.
  PhotoID::shared().setFrontScan(drawnScan());
  {
    ScreenHost host(view(blocked));
    host.runUntilIdle();
    EXPECT_EQ(host.find(byKind("Image").within(host.find(byId("developerBlock")).one())).count(), 1u);
  }
  defaults->set("isDeveloperMode", false);
}

TEST_F(VerificationProcessingViewTest, TheMessageColumnScalesFromThe375PointDesignWidth) {
  const auto blocked = [] { return VerificationResult{}; };
  ScreenHost host(view(blocked), {.size = Size{393, 852}});
  host.runUntilIdle();
  std::optional<NodeRef> frame = host.find(byId("processingMessage")).one();
  while (frame && frame->kind() != "Frame") frame = frame->parent();
  ASSERT_TRUE(frame);
  // The 344-point column of the 375-point design scales with the screen width: 393 × 344 / 375 =
  // 360.512 points.
  EXPECT_NEAR(frame->frame().size.width, 393.0 * 344 / 375, 0.01);
}

TEST_F(VerificationProcessingViewTest, BackDuringTheHandOffCancelsIt) {
  captureId();
  service->script(kVerifyPath, testing::ScriptedAnswer::json(500, "{}"));
  ScreenHost host(view());
  untilAnswered(host);
  ASSERT_TRUE(failurePanel(host));
  host.advance(1.0);
  // Back at one second, before the two-second hand-off, calls back once, and no result follows.
  tapBack(host);
  EXPECT_EQ(backs, 1);
  host.advance(5.0);
  EXPECT_TRUE(results.empty());
}

TEST_F(VerificationProcessingViewTest, AScreenLeftWhileTheCallRunsOrDuringTheHandOffCallsNothing) {
  captureId();
  const auto worker = serialWorker();
  // The service holds this reply until it is released, so the call is still running when the
  // screen is removed.
  service->script(kVerifyPath, testing::ScriptedAnswer::json(500, "{}").delayed(60s));
  auto shown = std::make_shared<Binding<bool>>();
  ScreenHost host(testing::Removable{shown, view()});
  host.runUntilIdle();
  ASSERT_TRUE(settle(host, [&] { return verificationCalls() == 1; }));
  shown->set(false);  // the reply is still held by the service
  host.runUntilIdle();
  service->releaseHeldAnswers();
  ASSERT_TRUE(settle(host, drained(*worker)));  // the run has finished and posted what it had
  host.runUntilIdle();
  // The shared response still receives the result, but the removed screen neither reports it nor
  // calls back.
  ASSERT_TRUE(VerificationResponse::shared()->result().has_value());
  host.advance(5.0);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(backs, 0);

  // Left on the failure panel, before the hand-off.
  service->script(kVerifyPath, testing::ScriptedAnswer::json(500, "{}"));
  auto second = std::make_shared<Binding<bool>>();
  ScreenHost again(testing::Removable{second, view()});
  // This time the reply comes at once, and the screen is removed while the panel shows, before its
  // two-second hand-off.
  ASSERT_TRUE(settle(again, [&] { return failurePanel(again); }));
  second->set(false);
  again.runUntilIdle();
  again.advance(5.0);
  EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace Quellora
