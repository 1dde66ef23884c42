/*
 * Tests the verification flow's step machine and the screen that shows its current step. The flow
 * moves only when handle() names the step it is on. It ends with at most one host outcome, either
 * the completion callback or the cancel callback. On a recapture it clears stored captures
 * according to the recapture kind before routing back to a capture step. Screen tests host the
 * flow with the sandbox environment, script the fixture's verification service, and either wait
 * with settle or advance the host clock to reach asynchronous results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/ScannedImage.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "documents/PassportMRZData.h"
#include "documents/PhotoID.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraVerificationView.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/face/FaceScanIntroView.h"
#include "screens/flow/VerificationFlow.h"
#include "screens/flow/VerificationFlowScreen.h"
#include "screens/flow/VerificationScreenView.h"
#include "screens/flow/VerificationSteps.h"
#include "service/KeychainHelper.h"
#include "tests/screens_flow/FlowFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;
using K = VerificationStep::Kind;
using Env = QuelloraVerificationView::QuelloraEnvironment;

// A passed result whose account number is checked when it reaches the host's completion callback.
VerificationResult success() {
  VerificationResult result;
  result.isSuccessful = true;
  result.fullName = "Anna Eriksson";
  result.accountNumber = "MEMBER-1";
  return result;
}

class VerificationFlowTest : public testing::FlowFixture {
 protected:
  // Every completion is recorded and every cancel is counted, so tests can check that each fires
  // at most once.
  VerificationFlowTest() { flow->bind([this](const VerificationResult& r) { completions.push_back(r); }, [this] { ++cancels; }); }

  VerificationFlowScreen screen() const { return {flow, Env::sandbox}; }
  static void tapText(ScreenHost& host, const std::string& text) { host.tap(host.find(byText(text)).one()); }
  static void tapButtonIn(ScreenHost& host, const std::string& testId) {
    // Fails the test unless the tap on the one Button inside the given node reached a handler.
    ASSERT_TRUE(host.tap(host.find(byKind("Button").within(host.find(byId(testId)).one())).one()).handled);
  }
  // The kit log's messages, once the main queue has delivered them.
  std::vector<std::string> logLines() {
    // Pending main-queue work is run first because log messages are delivered through the main
    // queue.
    mainQueue->runPending();
    return logMessages();
  }
  static std::string kit(const std::string& key) { return documentscreen::kitString(key); }

  std::shared_ptr<VerificationFlow> flow = std::make_shared<VerificationFlow>();
  std::vector<VerificationResult> completions;
  int cancels = 0;
};

TEST_F(VerificationFlowTest, TransitionTable) {
  // A recapture step carries its kind; this one stands for the recapture step in the table rows
  // below.
  const auto recapture = VerificationStep::documentRecapture(DocumentRecaptureType::stateIdBackError);
  const std::optional<VerificationStep> cancel;  // the flow ends through onCancel and stays
  // Each row starts a fresh flow at from, sends event as if from that step's own screen, and
  // expects to. An empty to means the cancel callback fires once and the step stays unchanged.
  const struct {
    VerificationStep from;
    FlowEvent event;
    std::optional<VerificationStep> to;
  } rows[] = {
      {K::introduction, FlowEvent::complete, K::faceIntro},
      {K::introduction, FlowEvent::back, cancel},
      {K::faceIntro, FlowEvent::complete, K::faceScanning},
      {K::faceIntro, FlowEvent::back, K::introduction},
      {K::faceScanning, FlowEvent::complete, K::documentSelection},
      {K::faceScanning, FlowEvent::back, K::faceIntro},
      {K::faceScanning, FlowEvent::retry, K::faceRetry},
      {K::faceRetry, FlowEvent::retry, K::faceScanning},
      {K::faceRetry, FlowEvent::back, K::faceIntro},
      {K::documentSelection, FlowEvent::selectPhotoID, K::documentIntro},
      {K::documentSelection, FlowEvent::selectPassport, K::passportIntro},
      {K::documentSelection, FlowEvent::back, K::faceScanning},
      {K::documentIntro, FlowEvent::complete, K::documentFront},
      {K::documentIntro, FlowEvent::back, K::documentSelection},
      {K::documentFront, FlowEvent::complete, K::documentBackIntro},
      {K::documentFront, FlowEvent::back, K::documentIntro},
      {K::documentBackIntro, FlowEvent::complete, K::documentBack},
      {K::documentBackIntro, FlowEvent::back, K::documentFront},
      {K::documentBack, FlowEvent::complete, K::processing},
      {K::documentBack, FlowEvent::back, K::documentBackIntro},
      {K::passportIntro, FlowEvent::complete, K::passportScan},
      {K::passportIntro, FlowEvent::back, K::documentSelection},
      {K::passportScan, FlowEvent::complete, K::chipIntro},
      {K::passportScan, FlowEvent::back, K::passportIntro},
      {K::chipIntro, FlowEvent::complete, K::chipScan},
      {K::chipIntro, FlowEvent::back, K::passportScan},
      {K::chipScan, FlowEvent::complete, K::processing},
      {K::chipScan, FlowEvent::back, K::chipIntro},
      {K::chipScan, FlowEvent::rescanPage, K::passportScan},
      {K::processing, FlowEvent::back, cancel},
      {recapture, FlowEvent::recapture, K::documentBack},
      {recapture, FlowEvent::cancel, cancel},
      // Events a screen does not send change nothing.
      {K::introduction, FlowEvent::retry, K::introduction},
      {K::oktaIDCollection, FlowEvent::complete, K::oktaIDCollection},
      {K::oktaIDCollection, FlowEvent::back, K::oktaIDCollection},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.from.name() + " --" + std::to_string(static_cast<int>(row.event)) + "-->");
    auto machine = std::make_shared<VerificationFlow>();
    int cancelled = 0;
    // A completion here fails the test, since no row in the table may complete the flow.
    machine->bind([](const VerificationResult&) { FAIL() << "no completion here"; }, [&] { ++cancelled; });
    machine->go(row.from);
    // The sender passed to handle() is the current step, so the event is not dropped as a stale
    // one.
    machine->handle(row.from, row.event);
    // With no target, the expected step is the starting one, because a cancel leaves the flow
    // where it was.
    EXPECT_EQ(machine->currentStep(), row.to.value_or(row.from)) << machine->currentStep().name();
    EXPECT_EQ(cancelled, row.to ? 0 : 1);
  }
}

// A second call from a screen the flow already left acts on nothing, not on the step shown now.
TEST_F(VerificationFlowTest, ALateCallbackFromAReplacedScreenMovesNothing) {
  // The flow now shows chipIntro, so a complete sent from passportScan is stale and ignored. Had
  // it been applied to chipIntro, the table maps it to chipScan.
  flow->go(K::chipIntro);
  flow->handle(K::passportScan, FlowEvent::complete);
  EXPECT_EQ(flow->currentStep(), VerificationStep(K::chipIntro));
  flow->go(K::faceRetry);
  flow->handle(K::faceScanning, FlowEvent::retry);
  EXPECT_EQ(flow->currentStep(), VerificationStep(K::faceRetry));
  flow->go(K::introduction);
  // A stale back from processing would otherwise call cancel, since the table maps that event to a
  // cancel.
  flow->handle(K::processing, FlowEvent::back);
  EXPECT_EQ(cancels, 0);
}

TEST_F(VerificationFlowTest, EachStepShowsItsScreen) {
  const struct {
    VerificationStep step;
    std::string typeName;
  } rows[] = {
      {K::introduction, "Quellora::VerificationSteps"},
      {K::faceIntro, "Quellora::FaceScanIntroView"},
      {K::faceRetry, "Quellora::FaceScanRetryView"},
      {K::documentSelection, "Quellora::SelectDocumentTypeView"},
      {K::documentIntro, "Quellora::ScanIDIntroView"},
      {K::documentBackIntro, "Quellora::ScanIDBackIntroView"},
      {K::passportIntro, "Quellora::ScanPassportIntroView"},
      {K::chipIntro, "Quellora::ScanChipIntroView"},
      {VerificationStep::documentRecapture(DocumentRecaptureType::generalAPIError),
       "Quellora::DocumentRecaptureNotificationView"},
  };
  // Each row moves the shared flow and hosts a fresh screen. That screen must contain a view of
  // the named type and leave the step unchanged.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step.name());
    flow->go(row.step);
    ScreenHost host(screen());
    host.runUntilIdle();
    EXPECT_EQ(host.find(byTypeName(row.typeName)).count() > 0, true);
    EXPECT_EQ(flow->currentStep(), row.step);
  }
  // The ID-collection step draws no text at all in this screen.
  flow->go(K::oktaIDCollection);
  ScreenHost empty(screen());
  empty.runUntilIdle();
  EXPECT_EQ(empty.find(byKind("Text")).count(), 0u);
}

TEST_F(VerificationFlowTest, TheScreensCallbacksReachTheFlow) {
  ScreenHost host(screen());
  host.runUntilIdle();
  // Continue on the introduction sends complete, which the table maps to faceIntro.
  tapButtonIn(host, "continueButton");
  host.runUntilIdle();
  EXPECT_EQ(flow->currentStep(), K::faceIntro);
  ASSERT_GT(host.find(byType<FaceScanIntroView>()).count(), 0u);

  flow->go(K::documentSelection);
  host.runUntilIdle();
  // The passport card on the document selection screen sends the passport choice, which leads to
  // passportIntro.
  host.tap(host.find(byId("passportCard")).one());
  host.runUntilIdle();
  EXPECT_EQ(flow->currentStep(), K::passportIntro);

  // A chip scan without an MRZ key returns to the passport page capture, not to its intro.
  flow->go(K::chipScan);
  // The chip scan screen leaves its step on its own once hosted, and settle waits for that before
  // the target is checked.
  ASSERT_TRUE(settle(host, [&] { return flow->currentStep() != VerificationStep(K::chipScan); }));
  EXPECT_EQ(flow->currentStep(), K::passportScan);
}

TEST_F(VerificationFlowTest, RecaptureRoutingPerKind) {
  struct Records {
    bool front, back, page, mrz, chip;
    int retries;
  };
  // Takes a snapshot of which stored captures are present and of the chip retry count, read from
  // the shared PhotoID and Passport stores.
  const auto records = [] {
    return Records{PhotoID::shared().frontScan() != nullptr, PhotoID::shared().backScan() != nullptr,
                   Passport::shared().passportScan() != nullptr, Passport::shared().passportMRZData().has_value(),
                   Passport::shared().passportRFIDData() != nullptr, Passport::shared().nfcRetryCount()};
  };
  // Each row gives the recapture kind, whether a passport page was stored, the step the recapture
  // leads to, and the stored records afterwards. For example, passportMRZError drops the page, the
  // MRZ, the chip data and the retry count but keeps both ID sides. stateIdFrontError drops only
  // the front scan. generalAPIError drops every capture but keeps the retry count of 2 and returns
  // to documentSelection.
  const struct {
    DocumentRecaptureType type;
    bool passport;  // a passport page was captured (else an ID)
    VerificationStep next;
    Records after;
  } rows[] = {
      {DocumentRecaptureType::passportMRZError, true, K::passportScan, {true, true, false, false, false, 0}},
      {DocumentRecaptureType::passportOCRError, true, K::passportScan, {true, true, false, false, false, 0}},
      {DocumentRecaptureType::stateIdFrontError, false, K::documentFront, {false, true, false, true, true, 2}},
      {DocumentRecaptureType::stateIdBackError, false, K::documentBack, {true, false, false, true, true, 2}},
      {DocumentRecaptureType::stateIdBarcodeError, false, K::documentBack, {true, false, false, true, true, 2}},
      {DocumentRecaptureType::imageQualityError, true, K::passportScan, {true, true, false, false, false, 2}},
      {DocumentRecaptureType::imageQualityError, false, K::documentFront, {false, false, false, true, true, 2}},
      // The chip is given up: the page and MRZ stay for an image-only verification.
      {DocumentRecaptureType::nfcTimeoutError, true, K::processing, {true, true, true, true, false, 0}},
      {DocumentRecaptureType::generalAPIError, true, K::documentSelection, {false, false, false, false, false, 2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type.title()) + (row.passport ? " after a passport" : " after an ID"));
    // Each row starts from empty stores, so no earlier row's captures remain.
    resetRecords();
    // Every field holds something, so that what a kind leaves alone shows.
    PhotoID::shared().setFrontScan(std::make_shared<ScannedImage>());
    PhotoID::shared().setBackScan(std::make_shared<ScannedImage>());
    // An ID row stores no passport page, so page reads false afterwards whatever the kind does.
    if (row.passport) Passport::shared().setPassportScan(std::make_shared<ScannedImage>());
    Passport::shared().setPassportMRZData(PassportMRZData("P", "UTO", "ERIKSSON", "ANNA", "L898902C3", "UTO", "740812",
                                                          "F", "120415", "ZE184226B", "1", std::string(44, '<'),
                                                          std::string(44, '<'), "6"));
    Passport::shared().setPassportRFIDData(std::make_shared<NFCPassportModel>());
    Passport::shared().setNfcRetryCount(2);
    // go() puts the flow on the recapture step, and the recapture event is then sent from that
    // same step.
    flow->go(VerificationStep::documentRecapture(row.type));
    flow->handle(flow->currentStep(), FlowEvent::recapture);
    EXPECT_EQ(flow->currentStep(), row.next) << flow->currentStep().name();
    const Records now = records();
    EXPECT_EQ(now.front, row.after.front);
    EXPECT_EQ(now.back, row.after.back);
    EXPECT_EQ(now.page, row.after.page);
    EXPECT_EQ(now.mrz, row.after.mrz);
    EXPECT_EQ(now.chip, row.after.chip);
    EXPECT_EQ(now.retries, row.after.retries);
  }
  // Routing a recapture never ends the flow through either host callback.
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(completions.empty());
}

TEST_F(VerificationFlowTest, ARecaptureAnswerFromTheServiceShowsThePromptAndItsButtonRoutes) {
  // An ID capture is stored so the recapture can be seen to clear it.
  captureId();
  service->script(kVerifyPath, testing::ScriptedAnswer::json(603, "{}"));  // image quality
  flow->go(K::processing);
  ScreenHost host(screen());
  ASSERT_TRUE(settle(host, [&] { return shows(host, "processingFailure"); }));
  // The failure panel hands its failure on two seconds after it appears, and the flow turns that
  // failure into the image-quality recapture step.
  host.advance(2.0);
  host.runUntilIdle();
  ASSERT_EQ(flow->currentStep(), VerificationStep::documentRecapture(DocumentRecaptureType::imageQualityError));
  EXPECT_EQ(flow->currentRecaptureType(), DocumentRecaptureType::imageQualityError);
  // The prompt's button sends recapture. For image quality after an ID, that returns to
  // documentFront and clears both ID scans.
  host.tap(host.find(byId("recaptureButton")).one());
  host.runUntilIdle();
  EXPECT_EQ(flow->currentStep(), K::documentFront);
  EXPECT_FALSE(PhotoID::shared().frontScan());
  EXPECT_FALSE(PhotoID::shared().backScan());
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(completions.empty());
}

TEST_F(VerificationFlowTest, BackDuringTheHandOffEndsTheFlowWithOnlyOnCancel) {
  captureId();
  service->script(kVerifyPath, testing::ScriptedAnswer::json(500, "{}"));
  flow->go(K::processing);
  ScreenHost host(screen());
  ASSERT_TRUE(settle(host, [&] { return shows(host, "processingFailure"); }));
  // At 1.5 seconds the two-second hand-off has not happened yet, so back is the only outcome.
  host.advance(1.5);
  tapText(host, kit("verify_process_fail_backButtonLabel"));
  EXPECT_EQ(cancels, 1);
  // Running the clock past the hand-off shows that no late result arrives and no second cancel
  // follows.
  host.advance(5.0);
  host.runUntilIdle();
  EXPECT_EQ(flow->currentStep(), K::processing);
  EXPECT_FALSE(flow->verificationResult());
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(cancels, 1);
}

TEST_F(VerificationFlowTest, DoneTwiceCompletesOnce) {
  // A passed result moves the flow to the completion screen without reaching the host until Done
  // is tapped.
  flow->handleResult(success());
  ASSERT_EQ(flow->currentStep(), K::completionScreen);
  ScreenHost host(screen());
  host.runUntilIdle();
  tapButtonIn(host, "doneButton");
  // The second Done tap must not complete again, and the step stays on the completion screen.
  tapButtonIn(host, "doneButton");
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].accountNumber, "MEMBER-1");
  EXPECT_EQ(flow->currentStep(), K::completionScreen);
}

TEST_F(VerificationFlowTest, OneHostOutcomePerFlow) {
  // The first cancel resets the flow and calls the host. The second is dropped and logged.
  flow->handleCancelAndReset();
  flow->handleCancelAndReset();
  EXPECT_EQ(cancels, 1);
  flow->handleResult(success());  // a late result after the flow ended moves nothing
  EXPECT_EQ(flow->currentStep(), K::introduction);
  // Completing after the flow has ended calls nothing either.
  flow->completeFlow();
  EXPECT_TRUE(completions.empty());
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dropped onCancel: this verification has already ended"), lines.end());

  // Without a host cancel handler the cancel paths only reset and the screen stays: a completion can still follow.
  auto quiet = std::make_shared<VerificationFlow>();
  // This flow has a completion handler but no cancel handler.
  quiet->bind([this](const VerificationResult& r) { completions.push_back(r); }, nullptr);
  quiet->handleCancelAndReset();
  // After the reset this flow still accepts a result, and completes exactly once.
  quiet->handleResult(success());
  quiet->completeFlow();
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(VerificationFlowTest, AFlowLeftMidProcessingCallsNothing) {
  captureId();
  const auto worker = serialWorker();
  // The service holds this answer until it is released, so the call is still running when the
  // screen is removed.
  service->script(kVerifyPath, testing::ScriptedAnswer::json(200, "{}").delayed(60s));
  flow->go(K::processing);
  auto shown = std::make_shared<Binding<bool>>();
  ScreenHost host(testing::Removable{shown, View(screen())});
  host.runUntilIdle();
  ASSERT_TRUE(settle(host, [&] { return verificationCalls() == 1; }));
  // Setting the binding to false removes the flow screen from the host.
  shown->set(false);
  host.runUntilIdle();
  service->releaseHeldAnswers();
  ASSERT_TRUE(settle(host, drained(*worker)));  // the run has finished and posted what it had
  host.runUntilIdle();
  // The result still reaches the shared response; only the flow and the host callbacks stay
  // silent.
  ASSERT_TRUE(VerificationResponse::shared()->result().has_value());
  host.advance(5.0);
  host.runUntilIdle();
  EXPECT_EQ(flow->currentStep(), K::processing);
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(cancels, 0);
}

TEST_F(VerificationFlowTest, ThePublicViewRunsFromItsIntroductionAndCancelsOnce) {
  int cancelled = 0;
  int completed = 0;
  // The view gets the qa environment and a counter for each outcome, and it starts on the
  // introduction screen.
  ScreenHost host(QuelloraVerificationView({7, std::nullopt, Env::qa, std::nullopt}, [&](const VerificationResult&) { ++completed; },
                                           [&] { ++cancelled; }));
  host.runUntilIdle();
  ASSERT_GT(host.find(byType<VerificationSteps>()).count(), 0u);
  VerificationResponse::shared()->setResult(success());  // a publication redraws and keeps the step
  host.runUntilIdle();
  ASSERT_GT(host.find(byType<VerificationSteps>()).count(), 0u);
  const auto back = host.find(byText(kit("back_button")));
  ASSERT_GT(back.count(), 0u) << host.dump();
  host.tap(back.one());
  // Back is found again after the first tap, so the introduction is still shown, and the second
  // tap does not cancel again.
  host.tap(host.find(byText(kit("back_button"))).one());
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(completed, 0);
}

TEST_F(VerificationFlowTest, WithoutACancelHandlerBackLeavesTheIntroductionOnScreen) {
  ScreenHost host(QuelloraVerificationView({7, std::nullopt, Env::qa, std::nullopt}, [](const VerificationResult&) {}, nullptr));
  host.runUntilIdle();
  host.tap(host.find(byText(kit("back_button"))).one());
  host.runUntilIdle();
  EXPECT_GT(host.find(byType<VerificationSteps>()).count(), 0u);
}

TEST_F(VerificationFlowTest, OktaRuleAndFailureCallback) {
  // The last configure argument switches the ID-collection rule. With it off, no collection is
  // asked for whatever the keychain holds.
  QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "", service->registrationBaseURL(), "",
                                  41, 42, false);
  EXPECT_FALSE(flow->shouldCollectOktaID());
  QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "", service->registrationBaseURL(), "",
                                  41, 42, true);
  // With the rule on, an empty stored ID requires collection and a non-empty one skips it.
  KeychainHelper::standard().set("", "oktaUserId_sandbox");
  EXPECT_TRUE(flow->shouldCollectOktaID());
  KeychainHelper::standard().set("00u1a2b3c4d5", "oktaUserId_sandbox");
  EXPECT_FALSE(flow->shouldCollectOktaID());
  const auto lines = logLines();
  // The log line carries only a shortened form of the stored ID.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Okta ID already available in keychain: 00u1…, skipping collection"),
            lines.end());

  // The first registration failure keeps the flow on processing with no result and counts one
  // attempt.
  flow->handleOktaRegistrationFailure("M-1", "first");
  EXPECT_EQ(flow->oktaRegistrationAttempts(), 1);
  EXPECT_EQ(flow->currentStep(), K::processing);
  EXPECT_FALSE(flow->verificationResult());
  // The second failure ends the attempts. The flow moves to the completion screen with a failed
  // result that carries the support message and the member ID from this call.
  flow->handleOktaRegistrationFailure("M-2", "second");
  EXPECT_EQ(flow->currentStep(), K::completionScreen);
  EXPECT_EQ(flow->verifiedMemberId(), "M-2");
  ASSERT_TRUE(flow->verificationResult());
  EXPECT_EQ(flow->verificationResult()->errorMessage, "Okta ID registration failed. Please contact support.");
  // The failed result reaches the host once, through completion and not through cancel.
  flow->completeFlow();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].isSuccessful);
}

}  // namespace
}  // namespace Quellora
