/*
 * Drives the approval and authentication-request entry screens in a ScreenHost, with scripted
 * biometrics and a scripted reference service, and checks the biometric gate, the one-answer rule,
 * failure reporting and layout. Most tests first call pushRequest, which sends a test approval
 * request and hands its id to the shared notification state. They then build the screen with
 * approvalView, so whatever the screen reports lands in outcomes and cancels. Service answers are
 * often held and later released, so a test can inspect the screen while an answer is in flight.
 * settle and host.advance move worker replies and the virtual clock forward.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "components/RelativeSize.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalView.h"
#include "quellora/AuthenticationRequestEntryView.h"
#include "screens/auth/DecisionEntryModel.h"
#include "screens/auth/RequestScreen.h"
#include "tests/auth_screens/AuthScreensFixture.h"
#include "testing/support/DrawnContrast.h"
#include "testing/support/RemovableView.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using testing::ScriptedAnswer;

// The approval screen posts its answer to kApprovalPath and the authentication-request screen
// posts to kDecisionPath, as the bodiesTo checks below show.
const std::string kApprovalPath = "ApprovalResponseFunction";
const std::string kDecisionPath = "AuthenticationResponseFunction";
// A gate prompt's reason is kGateTitle, then an optional attempt suffix, then kGateBody; the
// second try, for example, reads kGateTitle + " (Attempt 2/3)" + kGateBody.
const std::string kGateTitle = "Approval Authentication";
const std::string kGateBody = "\n\nAuthenticate to approve this request";

// Hosts a screen that a test can take off screen again.
using testing::Removable;

// Adds two things to the auth-screen fixture: a push of one request, and a screen whose callbacks
// record into outcomes and cancels. Tests read what the screen reported from those fields.
class ApprovalViewTest : public testing::AuthScreensFixture {
 protected:
  // A test push recorded as the host would; its request id.
  int64_t pushRequest() {
    // The id is read back after the send, so it belongs to this push. pushed() then runs the main
    // queue so the shared state holds the id before any screen is built.
    EXPECT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    const int64_t id = ApprovalRequestTestingResponse::shared().approvalData().requestId;
    pushed(id);
    return id;
  }

  // The report callback appends each outcome and the cancel callback counts. The shared
  // notification state is injected as the environment object; a test below shows that nothing is
  // sent without it.
  View approvalView() {
    return View(ApprovalView{[this](const std::string& outcome) { outcomes.push_back(outcome); },
                             [this] { ++cancels; }})
        .environmentObject(sharedNotificationStateObject());
  }

  // Holds outcome strings such as "yes", "no" or "approval_failed" in the order they were
  // reported. Tests compare whole vectors, so a duplicate report fails them.
  std::vector<std::string> outcomes;
  // Counts the times the cancel callback ran: the toolbar cancel, the developer back bar or the
  // back-home button.
  int cancels = 0;
};

// The 300 ms biometric delay keeps the screen in authenticatingView until host.advance(0.3). The
// service answer is held for 20 s so that the extra taps land while the first answer is in flight.
TEST_F(ApprovalViewTest, ApprovingSendsApprovedOnceAndReportsYesOnce) {
  pushRequest();
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(300)});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "authenticatingView"));
  ASSERT_EQ(reasons(), std::vector<std::string>{kGateTitle + kGateBody});  // no suffix on the first prompt
  host.advance(0.3);
  ASSERT_TRUE(shows(host, "authenticatedView"));

  service->script(kApprovalPath, ScriptedAnswer::json(200, R"({"statusCode": 200, "message": "ok",
      "requestId": 1, "clientId": 7, "clientGroupId": 9, "responseValue": "Approved"})").delayed(std::chrono::seconds(20)));
  tap(host, "approveButton");
  EXPECT_TRUE(shows(host, "submittingOverlay"));  // raised at the tap, not when the task starts
  // A second approve and then a deny, both during the submission, must neither send again nor
  // report again.
  tap(host, "approveButton");
  tap(host, "denyButton");
  // Waits for the test push and the one approval to reach the service before the held answer is
  // released.
  ASSERT_TRUE(service->waitForRequests(2, std::chrono::seconds(10)));
  service->releaseHeldAnswers();
  ASSERT_TRUE(settle(host, [&] { return !outcomes.empty(); }));
  // Five more seconds let any late timer or duplicate report show up before the counts are
  // checked.
  host.advance(5.0);
  EXPECT_EQ(outcomes, std::vector<std::string>{"yes"});
  EXPECT_EQ(cancels, 0);
  const auto bodies = bodiesTo(kApprovalPath);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["responseValue"], "Approved");
  EXPECT_FALSE(shows(host, "submittingOverlay"));
}

TEST_F(ApprovalViewTest, TheGradientReachesUnderTheTransparentBarAndBothSafeAreas) {
  pushRequest();
  ScreenHost host(approvalView());
  host.runUntilIdle();
  // The bar keeps its cancel item, but paints nothing: the status bar, the bar and the
  // home indicator area show the screen's gradient, not the white system background.
  const NodeRef cancel = host.find(byId("cancelToolbarButton")).one();
  // 59 + 44 is the bottom of the inline bar below the status bar, so the cancel item must sit
  // inside the bar.
  EXPECT_LT(cancel.frame().origin.y, 59 + 44);
  // This pixel just below the bar is the gradient reference. A component sum under 2.4 rules out
  // white, which sums to 3 on the 0–1 scale.
  const ColorComponents belowBar = host.pixel(380, 110);
  EXPECT_LT(belowBar.r + belowBar.g + belowBar.b, 2.4);  // the gradient, not white
  // Checks the status bar (y 2) and the bar (y 40 and 80). Each channel within 0.08 of the
  // reference shows the gradient runs beneath them.
  for (const double y : {2.0, 40.0, 80.0}) {
    const ColorComponents c = host.pixel(380, y);
    EXPECT_NEAR(c.r, belowBar.r, 0.08) << y;
    EXPECT_NEAR(c.g, belowBar.g, 0.08) << y;
    EXPECT_NEAR(c.b, belowBar.b, 0.08) << y;
  }
  // This pixel is in the home indicator area, near the bottom edge.
  const ColorComponents bottom = host.pixel(380, 850);
  EXPECT_LT(bottom.r + bottom.g + bottom.b, 2.4);
}

// While an answer is in flight the overlay floats over the request screen and nothing is
// disabled: leaving calls the host at once, and the answer still reports afterwards.
TEST_F(ApprovalViewTest, BothEntryViewsUseTheInlineBarSoTheSubmittingOverlayCentresBelowIt) {
  // name labels the trace, path is where that screen posts, and approval picks which entry view is
  // built.
  struct Case {
    std::string name;
    std::string path;
    bool approval;
  };
  for (const Case& c : {Case{"approval", kApprovalPath, true}, Case{"authentication request", kDecisionPath, false}}) {
    SCOPED_TRACE(c.name);
    pushRequest();
    // Both cases enrol the same member, so they share one setup.
    enrol("MEMBER-1");
    biometrics->enqueue({true, std::nullopt, {}});
    auto report = [this](const std::string& o) { outcomes.push_back(o); };
    auto cancel = [this] { ++cancels; };
    ScreenHost host(View(c.approval ? View(ApprovalView{report, cancel}) : View(AuthenticationRequestEntryView{report, cancel}))
                        .environmentObject(sharedNotificationStateObject()));
    host.runUntilIdle();
    // scriptOnce holds a single answer for 20 s, so the overlay stays up while its frame is
    // measured.
    service->scriptOnce(c.path, ScriptedAnswer::json(200, R"({"statusCode": 200, "status": "SUCCESS", "message": "ok"})")
                                    .delayed(std::chrono::seconds(20)));
    tap(host, "approveButton");
    ASSERT_TRUE(shows(host, "submittingOverlay"));
    // Under a 44-point inline bar the content runs from 59 + 44 to the bottom inset at
    // 852 - 34; a large title's band would push it 52 points lower.
    const Rect overlay = host.find(byId("submittingOverlay")).one().frame();
    // Compares the overlay's centre with the centre of the content area: (59 + 44 + 852 − 34) / 2
    // = 921 / 2 = 460.5 points.
    EXPECT_NEAR(overlay.origin.y + overlay.size.height / 2, (59 + 44 + 852 - 34) / 2.0, 0.5);
    const Rect cancelItem = host.find(byId("cancelToolbarButton")).one().frame();
    EXPECT_LT(cancelItem.origin.y + cancelItem.size.height, 59 + 44);
    for (const char* id : {"approveButton", "denyButton", "cancelToolbarButton"}) {
      EXPECT_TRUE(host.find(byId(id)).one().isEnabled()) << id;
    }
    // The cancel tap reaches the host at once, while the answer is still held.
    const int cancelsBefore = cancels;
    tap(host, "cancelToolbarButton");
    EXPECT_EQ(cancels, cancelsBefore + 1);
    // The screen's path gets exactly one request before the answer is released.
    ASSERT_TRUE(settle(host, [&] { return requestCount(c.path) == 1; }));
    service->releaseHeldAnswers();
    ASSERT_TRUE(settle(host, [&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes.size(), 1u);  // the answer in flight still reports
    // Cleared so that the second case's size check counts only its own report.
    outcomes.clear();
  }
}

// The spinner of the overlay is content on its material, and stands out from the
// frosted material at 3:1 or more (in plain gray it was about 1.1:1 over the screen's gradient).
TEST_F(ApprovalViewTest, TheSubmittingSpinnerStandsOutFromTheMaterialBehindIt) {
  pushRequest();
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  service->scriptOnce(kApprovalPath, ScriptedAnswer::json(200, R"({"statusCode": 200, "message": "ok"})")
                                         .delayed(std::chrono::seconds(20)));
  tap(host, "approveButton");
  ASSERT_TRUE(shows(host, "submittingOverlay"));
  const NodeRef overlay = host.find(byId("submittingOverlay")).one();
  const Rect spinner = host.find(byKind("ProgressView").within(overlay)).one().frame();
  // The material is sampled 10 points left of the spinner, at its vertical middle.
  const ColorComponents material = host.pixel(spinner.origin.x - 10, spinner.origin.y + spinner.size.height / 2);
  const ColorComponents spoke = testing::mostContrasting(host, spinner, material);
  EXPECT_GE(testing::contrastRatio(spoke, material), 3.0);
  // Releasing and awaiting the held answer lets the screen's submission finish before teardown.
  service->releaseHeldAnswers();
  ASSERT_TRUE(settle(host, [&] { return !outcomes.empty(); }));
}

TEST_F(ApprovalViewTest, DenyingSendsDenyAndAServiceErrorIsApprovalFailed) {
  pushRequest();
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  // A 500 reply with an empty JSON body reports approval_failed, and the body still carries the
  // Deny value.
  service->scriptOnce(kApprovalPath, ScriptedAnswer::json(500, "{}"));
  tap(host, "denyButton");
  ASSERT_TRUE(settle(host, [&] { return outcomes.size() == 1; }));
  EXPECT_EQ(outcomes.back(), "approval_failed");
  EXPECT_EQ(bodiesTo(kApprovalPath).back()["responseValue"], "Deny");

  // Here statusCode is the string "201" and the message is not "ok". The test expects this to fail
  // too, even though responseValue says Approved.
  service->scriptOnce(kApprovalPath, ScriptedAnswer::json(200, R"({"statusCode": "201", "message": "later",
      "responseValue": "Approved"})"));
  tap(host, "approveButton");  // a failed answer may be retried
  ASSERT_TRUE(settle(host, [&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes.back(), "approval_failed");

  // No answer is scripted for this tap, so the reference service's own reply applies.
  tap(host, "denyButton");  // the reference service now accepts it
  ASSERT_TRUE(settle(host, [&] { return outcomes.size() == 3; }));
  EXPECT_EQ(outcomes.back(), "no");
  // Three sends in all: a failed answer never blocks the next tap.
  EXPECT_EQ(requestCount(kApprovalPath), 3u);
}

TEST_F(ApprovalViewTest, ADeliveredAnswerDisablesTheButtonsAndNoSecondAnswerIsSent) {
  pushRequest();
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  EXPECT_TRUE(host.find(byId("approveButton")).one().isEnabled());
  tap(host, "approveButton");
  ASSERT_TRUE(settle(host, [&] { return !outcomes.empty(); }));
  // One more idle run lets the delivered state reach the buttons before their enabled flags are
  // read.
  host.runUntilIdle();
  EXPECT_FALSE(host.find(byId("approveButton")).one().isEnabled());
  EXPECT_FALSE(host.find(byId("denyButton")).one().isEnabled());
  tap(host, "denyButton");
  tap(host, "approveButton");
  host.runUntilIdle();
  EXPECT_EQ(outcomes, std::vector<std::string>{"yes"});
  // Only one send, despite the two further taps.
  EXPECT_EQ(requestCount(kApprovalPath), 1u);
  tap(host, "cancelToolbarButton");  // leaving stays possible
  EXPECT_EQ(cancels, 1);
}

TEST_F(ApprovalViewTest, TheEntryModelRefusesAnAnswerAfterOneWasDeliveredAndAnotherRequestNeedsANewScreen) {
  const int64_t id = pushRequest();
  // The model is used here without a screen; its replies are applied by pumping the main queue.
  auto model = std::make_shared<DecisionEntryModel>(DecisionEntryKind::approval);
  auto record = [this](const std::string& outcome) { outcomes.push_back(outcome); };
  // Polls for up to 4000 × 5 ms, about 20 s, running main-queue work until count outcomes exist.
  // It never fails on its own; the assertions after it do.
  auto waitFor = [&](size_t count) {
    for (int i = 0; i < 4000 && outcomes.size() < count; ++i) {
      mainQueue->runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // The id passed to appeared is the one later sent, as the final requestId check shows.
  model->appeared(id);
  model->handleDecision("no", true, record);
  waitFor(1);
  ASSERT_EQ(outcomes, std::vector<std::string>{"no"});
  EXPECT_TRUE(model->responseDelivered(id));
  model->handleDecision("yes", true, record);
  EXPECT_FALSE(model->isSubmittingResponse());  // refused at once: nothing started
  mainQueue->runPending();
  EXPECT_EQ(outcomes, std::vector<std::string>{"no"});
  EXPECT_EQ(requestCount(kApprovalPath), 1u);

  // A later request is not answered from this screen, but from a new one.
  const int64_t next = pushRequest();
  ASSERT_NE(next, id);
  // The old model is still tied to the first id, so it refuses even though a new push is current.
  model->handleDecision("yes", true, record);
  EXPECT_FALSE(model->isSubmittingResponse());
  auto fresh = std::make_shared<DecisionEntryModel>(DecisionEntryKind::approval);
  fresh->appeared(next);
  fresh->handleDecision("yes", true, record);
  waitFor(2);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"no", "yes"}));
  ASSERT_EQ(requestCount(kApprovalPath), 2u);
  // The body carries the requestId as a string, so the id is compared through to_string.
  EXPECT_EQ(bodiesTo(kApprovalPath).back()["requestId"], std::to_string(next));
}

TEST_F(ApprovalViewTest, WithoutARequestIdNothingIsSentAndTheFailureComesAtOnce) {
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  tap(host, "approveButton");
  // Reported synchronously on the tap, without settle or a queue run.
  EXPECT_EQ(outcomes, std::vector<std::string>{"approval_failed"});
  EXPECT_FALSE(shows(host, "submittingOverlay"));
  EXPECT_EQ(requestCount(kApprovalPath), 0u);
}

TEST_F(ApprovalViewTest, AnEnvironmentObjectOtherThanTheSharedStateSendsNothing) {
  pushRequest();
  biometrics->enqueue({true, std::nullopt, {}});
  // An instance of its own cannot be made; an empty environment stands for a wrong one.
  ScreenHost host(View(ApprovalView{[this](const std::string& outcome) { outcomes.push_back(outcome); }, nullptr}));
  host.runUntilIdle();
  tap(host, "approveButton");
  // Without the environment object, the tap fails at once and no request is made.
  EXPECT_EQ(outcomes, std::vector<std::string>{"approval_failed"});
  EXPECT_EQ(requestCount(kApprovalPath), 0u);
}

TEST_F(ApprovalViewTest, ThreeCountedFailuresPromptThreeTimesOneSecondApart) {
  // Three answers with the failed code; each counts as one attempt.
  for (int i = 0; i < 3; ++i) biometrics->enqueue({false, Code::failed, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  EXPECT_EQ(reasons().size(), 1u);
  // Advancing 0.99 s and then 0.01 s brackets the one-second retry delay exactly.
  host.advance(0.99);
  EXPECT_EQ(reasons().size(), 1u);  // the retry waits its second
  host.advance(0.01);
  EXPECT_EQ(reasons().size(), 2u);
  host.advance(1.0);
  EXPECT_EQ(reasons(), (std::vector<std::string>{kGateTitle + kGateBody, kGateTitle + " (Attempt 2/3)" + kGateBody,
                                                 kGateTitle + " (Attempt 3/3)" + kGateBody}));
  EXPECT_TRUE(shows(host, "authenticationFailedView"));
  // Five more seconds bring no fourth prompt: after the third failure the gate stops.
  host.advance(5.0);
  EXPECT_EQ(reasons().size(), 3u);
  // The back-home button is found by its key text, and its tap counts as a cancel.
  host.tap(host.find(byText("button_backHome")).one());
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(ApprovalViewTest, AFailureThenASuccessPassesOnTheSecondPrompt) {
  biometrics->enqueue({false, Code::failed, {}});
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  host.advance(1.0);
  EXPECT_TRUE(shows(host, "authenticatedView"));
  EXPECT_EQ(reasons().back(), kGateTitle + " (Attempt 2/3)" + kGateBody);
}

TEST_F(ApprovalViewTest, CancellationCodesFailAtOnceWithoutARetry) {
  for (const Code code : {Code::userCancel, Code::systemCancel, Code::appCancel}) {
    biometrics->enqueue({false, code, {}});
    // Each code gets a fresh host while reasons accumulate, so the count is taken relative to
    // before.
    const size_t before = reasons().size();
    ScreenHost host(approvalView());
    host.runUntilIdle();
    // Three seconds would cover several retry delays, yet only one prompt is added.
    host.advance(3.0);
    EXPECT_TRUE(shows(host, "authenticationFailedView")) << static_cast<int>(code);
    EXPECT_EQ(reasons().size(), before + 1) << static_cast<int>(code);
  }
}

TEST_F(ApprovalViewTest, ADeviceThatCannotCheckItsOwnerNeverPasses) {
  pushRequest();
  for (const Code code : {Code::notAvailable, Code::notEnrolled, Code::lockout, Code::passcodeNotSet}) {
    // Each code makes evaluation unavailable, so no prompt is shown at all; reasons stays empty
    // for all four codes.
    biometrics->setCanEvaluate({false, code});
    ScreenHost host(approvalView());
    host.runUntilIdle();
    host.advance(3.0);
    EXPECT_TRUE(shows(host, "authenticationFailedView")) << static_cast<int>(code);
    EXPECT_FALSE(shows(host, "approveButton"));
  }
  EXPECT_TRUE(reasons().empty());
  EXPECT_EQ(requestCount(kApprovalPath), 0u);
}

TEST_F(ApprovalViewTest, LockoutAtThePromptFailsWithoutARetry) {
  biometrics->enqueue({false, Code::lockout, {}});
  // This queued success is never used, since lockout ends the gate on the first prompt.
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  host.advance(3.0);
  EXPECT_TRUE(shows(host, "authenticationFailedView"));
  EXPECT_EQ(reasons().size(), 1u);
}

TEST_F(ApprovalViewTest, AReplyWithNeitherSuccessNorAnErrorFails) {
  // The answer is neither a success nor an error code, and the screen fails at once.
  biometrics->enqueue({false, std::nullopt, {}});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "authenticationFailedView"));
}

TEST_F(ApprovalViewTest, LeavingDuringARetryShowsNoFurtherPrompt) {
  biometrics->enqueue({false, Code::failed, {}});
  biometrics->enqueue({true, std::nullopt, {}});
  auto shown = std::make_shared<Binding<bool>>();
  ScreenHost host(Removable{shown, approvalView()});
  host.runUntilIdle();
  ASSERT_EQ(reasons().size(), 1u);
  // The screen leaves halfway through the one-second retry wait, and the queued success is never
  // prompted for.
  host.advance(0.5);
  shown->set(false);
  host.runUntilIdle();
  host.advance(5.0);
  EXPECT_EQ(reasons().size(), 1u);
}

TEST_F(ApprovalViewTest, TheGateRestartsWhenTheScreenComesBack) {
  biometrics->enqueue({false, Code::failed, {}});
  biometrics->enqueue({true, std::nullopt, {}});
  auto shown = std::make_shared<Binding<bool>>();
  ScreenHost host(Removable{shown, approvalView()});
  host.runUntilIdle();
  // Leaving after the first failure and coming back starts a new gate, which then uses the queued
  // success.
  shown->set(false);
  host.runUntilIdle();
  shown->set(true);
  host.runUntilIdle();
  EXPECT_EQ(reasons().back(), kGateTitle + kGateBody);  // a fresh count: no suffix
  EXPECT_TRUE(shows(host, "authenticatedView"));
}

TEST_F(ApprovalViewTest, RepliesFromAnotherThreadReachTheMainThread) {
  auto worker = platform::SerialQueue::create("biometrics", platform::Services::current().clock());
  // The policy is rebuilt on its own serial queue, replacing the fixture's main-queue one, so
  // biometric replies arrive off the main queue.
  biometrics = std::make_shared<platform::auth::ScriptedBiometricPolicy>(worker, platform::Services::current().clock());
  platform::Services::current().setBiometrics(biometrics);
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(approvalView());
  ASSERT_TRUE(settle(host, [&] { return shows(host, "authenticatedView"); }));
}

TEST_F(ApprovalViewTest, LongPushedTextsWithControlCharactersStayInTheirFrames) {
  std::string title = "Title\x01\x07\t\r\n";
  // 200 repetitions make a title of roughly 3200 characters after its control characters; the
  // description is 5000 characters plus more control characters.
  for (int i = 0; i < 200; ++i) title += "very long words ";
  AppNotificationState::shared().handleApprovalNotification(5, title, std::string(5000, 'x') + "\x1b[31m");
  mainQueue->runPending();
  // A 1 s biometric delay keeps the screen in authenticatingView while the frames are measured.
  biometrics->enqueue({true, std::nullopt, std::chrono::seconds(1)});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  for (const char* id : {"requestTitle", "requestDescription"}) {
    const Rect frame = host.find(byId(id)).one().frame();
    EXPECT_GE(frame.origin.x, 0) << id;
    // 393 is the screen width, as the bar-width check below also expects.
    EXPECT_LE(frame.origin.x + frame.size.width, 393) << id;
    EXPECT_LT(frame.size.height, 200) << id;  // at most six lines, shrunk
  }
  EXPECT_TRUE(shows(host, "authenticatingView"));
}

// The pushed title and description each stand in W(30) of padding left and right.
TEST_F(ApprovalViewTest, ThePushedTextsArePaddedAtTheirSides) {
  AppNotificationState::shared().handleApprovalNotification(5, "Sign in?", "A request from the web");
  mainQueue->runPending();
  biometrics->enqueue({true, std::nullopt, std::chrono::seconds(1)});
  ScreenHost host(approvalView());
  host.runUntilIdle();
  for (const char* id : {"requestTitle", "requestDescription"}) {
    const NodeRef text = host.find(byId(id)).one();
    std::optional<NodeRef> padded = text.parent();
    while (padded && padded->frame().size.width == text.frame().size.width) padded = padded->parent();
    ASSERT_TRUE(padded) << id;
    // The container is wider by twice W(30), and the text sits W(30) inside its left edge.
    EXPECT_NEAR(padded->frame().size.width - text.frame().size.width, 2 * viewRelativeWidth(30), 0.01) << id;
    EXPECT_NEAR(text.frame().origin.x - padded->frame().origin.x, viewRelativeWidth(30), 0.01) << id;
  }
}

// The padded title row is wider than the screen; the bar still spans the screen with
// "Cancel" at its margin, and the row is centred under it, overflowing both sides evenly.
TEST_F(ApprovalViewTest, BothEntryViewsKeepTheirBarOnScreenOverTheWidePaddedTitle) {
  AppNotificationState::shared().handleApprovalNotification(5, "Sign in?", "A request from the web");
  mainQueue->runPending();
  for (const bool approval : {true, false}) {
    SCOPED_TRACE(approval ? "approval" : "authentication request");
    biometrics->enqueue({true, std::nullopt, std::chrono::seconds(1)});
    auto report = [this](const std::string& o) { outcomes.push_back(o); };
    auto cancel = [this] { ++cancels; };
    ScreenHost host(View(approval ? View(ApprovalView{report, cancel}) : View(AuthenticationRequestEntryView{report, cancel}))
                        .environmentObject(sharedNotificationStateObject()));
    host.runUntilIdle();
    const Rect bar = host.find(byKind("NavigationBar")).one().frame();
    EXPECT_EQ(bar.origin.x, 0);
    EXPECT_EQ(bar.size.width, 393);
    // The cancel item sits 16 points from the screen's left edge.
    EXPECT_EQ(host.find(byId("cancelToolbarButton")).one().frame().origin.x, 16);
    const Rect title = host.find(byId("requestTitle")).one().frame();
    // The title row is viewRelativeWidth(353) wide and centred on the 393-point screen, so its
    // origin is (393 − that width) / 2, which is negative when the row is wider.
    EXPECT_NEAR(title.origin.x, (393 - viewRelativeWidth(353)) / 2, 0.01);
    host.advance(1.0);  // the prompt answers while the screen is up
  }
}

TEST_F(ApprovalViewTest, TheDeveloperBackBarCancels) {
  // A 10 s biometric delay keeps the prompt pending, so the back bar is tapped before any gate
  // result.
  biometrics->enqueue({true, std::nullopt, std::chrono::seconds(10)});
  ScreenHost plain(approvalView());
  plain.runUntilIdle();
  EXPECT_FALSE(shows(plain, "backButton"));
  // Only the host built after setting isDeveloperMode shows the back button.
  platform::Services::current().userDefaults()->set("isDeveloperMode", true);
  ScreenHost host(approvalView());
  host.runUntilIdle();
  tap(host, "backButton");
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(ApprovalViewTest, TheAuthenticationEntryViewSendsTheDecisionAndReportsYes) {
  const int64_t id = pushRequest();
  enrol("MEMBER-1");
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(View(AuthenticationRequestEntryView{[this](const std::string& o) { outcomes.push_back(o); },
                                                      [this] { ++cancels; }})
                      .environmentObject(sharedNotificationStateObject()));
  host.runUntilIdle();
  // This screen prompts with its own title, "Authentication Request", and the same body.
  ASSERT_EQ(reasons(), std::vector<std::string>{"Authentication Request" + kGateBody});
  // A FAILURE status is reported as authentication_failed.
  service->scriptOnce(kDecisionPath, ScriptedAnswer::json(200, R"({"status": "FAILURE", "message": "no"})"));
  tap(host, "denyButton");
  ASSERT_TRUE(settle(host, [&] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, std::vector<std::string>{"authentication_failed"});

  tap(host, "approveButton");  // a failed answer may be retried
  ASSERT_TRUE(settle(host, [&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes.back(), "yes");
  const auto bodies = bodiesTo(kDecisionPath);
  ASSERT_EQ(bodies.size(), 2u);
  // This view's body uses userResponse and challengeId, and challengeId is the pushed id as a
  // string.
  EXPECT_EQ(bodies[1]["userResponse"], "APPROVED");
  EXPECT_EQ(bodies[1]["challengeId"], std::to_string(id));

  EXPECT_FALSE(host.find(byId("denyButton")).one().isEnabled());
  tap(host, "denyButton");  // answered: nothing more is sent
  host.runUntilIdle();
  EXPECT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(requestCount(kDecisionPath), 2u);
}

}  // namespace
}  // namespace Quellora
