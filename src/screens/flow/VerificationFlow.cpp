/*
 * Drives the verification steps. Static tables map a step and an event to a FlowAction, and handle
 * applies that action by moving to a step, cancelling, completing or recapturing. Processing
 * results arrive through handleResult, which may route to a recapture prompt; recapture then
 * clears the stored passport or ID captures for the error type and returns to the matching scan
 * step. Every state write goes through change, and claimOutcome lets only the first onCompletion
 * or onCancel reach the host. handleOktaRegistrationFailure counts registration failures and gives
 * up on the second.
 */
#include "screens/flow/VerificationFlow.h"

#include <exception>

#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "quellora/LogManager.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationResponse.h"
#include "screens/flow/OktaIDKeychain.h"
#include "screens/passport/ScanChipView.h"
#include "service/LogRedaction.h"

namespace Quellora {

namespace {
constexpr const char* kSource = "QuelloraVerificationView";

void log(const std::string& message) { logInfo(message, kSource); }

using K = VerificationStep::Kind;

// The step a back action leads to, or none where back ends the flow or is absent.
FlowAction backFrom(K kind) {
  // Introduction and processing leave the flow rather than moving. faceRetry returns to faceIntro,
  // not to the scan, and back from documentSelection goes to faceScanning. Unlisted steps, such as
  // the recapture prompt and the completion screen, give no action.
  switch (kind) {
    case K::introduction:
    case K::processing: return {FlowAction::Kind::cancelAndReset};
    case K::faceIntro: return FlowAction::go(K::introduction);
    case K::faceScanning: return FlowAction::go(K::faceIntro);
    case K::faceRetry: return FlowAction::go(K::faceIntro);
    case K::documentSelection: return FlowAction::go(K::faceScanning);
    case K::documentIntro: return FlowAction::go(K::documentSelection);
    case K::documentFront: return FlowAction::go(K::documentIntro);
    case K::documentBackIntro: return FlowAction::go(K::documentFront);
    case K::documentBack: return FlowAction::go(K::documentBackIntro);
    case K::passportIntro: return FlowAction::go(K::documentSelection);
    case K::passportScan: return FlowAction::go(K::passportIntro);
    case K::chipIntro: return FlowAction::go(K::passportScan);
    case K::chipScan: return FlowAction::go(K::chipIntro);
    default: return {};
  }
}

// documentSelection has no entry because its choices arrive as selectPhotoID and selectPassport,
// and processing leaves through handleResult. Only the completion screen's complete ends the flow.
FlowAction completeFrom(K kind) {
  switch (kind) {
    case K::introduction: return FlowAction::go(K::faceIntro);
    case K::faceIntro: return FlowAction::go(K::faceScanning);
    case K::faceScanning: return FlowAction::go(K::documentSelection);
    case K::documentIntro: return FlowAction::go(K::documentFront);
    case K::documentFront: return FlowAction::go(K::documentBackIntro);
    case K::documentBackIntro: return FlowAction::go(K::documentBack);
    case K::documentBack: return FlowAction::go(K::processing);
    case K::passportIntro: return FlowAction::go(K::passportScan);
    case K::passportScan: return FlowAction::go(K::chipIntro);
    case K::chipIntro: return FlowAction::go(K::chipScan);
    case K::chipScan: return FlowAction::go(K::processing);
    case K::completionScreen: return {FlowAction::Kind::complete};
    default: return {};
  }
}

// The console lines of the passport road's transitions.
const char* transitionLog(K kind, FlowEvent event) {
  // Only passport intro and passport scan have lines; nullptr tells handle to log nothing.
  if (kind == K::passportIntro && event == FlowEvent::complete)
    return "📱 Passport intro complete, navigating to passport scan";
  if (kind == K::passportIntro && event == FlowEvent::back)
    return "📱 Passport intro back button pressed, navigating to document selection";
  if (kind == K::passportScan && event == FlowEvent::complete)
    return "📱 Passport scan complete, navigating to chip intro";
  if (kind == K::passportScan && event == FlowEvent::back)
    return "📱 Passport scan back button pressed, navigating to passport intro";
  return nullptr;
}

// Drops the page image, MRZ data and chip data together.
void clearPassportCapture() {
  Passport& passport = Passport::shared();
  passport.setPassportScan(nullptr);
  passport.setPassportMRZData(std::nullopt);
  passport.setPassportRFIDData(nullptr);
}

void clearIdCapture() {
  PhotoID::shared().setFrontScan(nullptr);
  PhotoID::shared().setBackScan(nullptr);
}
}  // namespace

// Reads only step and event, so no flow is needed. Retry toggles between faceScanning and
// faceRetry. Every event other than complete, back and retry acts on one step kind only.
FlowAction VerificationFlow::transition(const VerificationStep& step, FlowEvent event) {
  switch (event) {
    case FlowEvent::complete: return completeFrom(step.kind);
    case FlowEvent::back: return backFrom(step.kind);
    case FlowEvent::retry:
      if (step.kind == K::faceScanning) return FlowAction::go(K::faceRetry);
      if (step.kind == K::faceRetry) return FlowAction::go(K::faceScanning);
      return {};
    case FlowEvent::selectPhotoID: return step.kind == K::documentSelection ? FlowAction::go(K::documentIntro) : FlowAction{};
    case FlowEvent::selectPassport: return step.kind == K::documentSelection ? FlowAction::go(K::passportIntro) : FlowAction{};
    case FlowEvent::rescanPage: return step.kind == K::chipScan ? FlowAction::go(K::passportScan) : FlowAction{};
    case FlowEvent::recapture:
      return step.kind == K::documentRecapture ? FlowAction{FlowAction::Kind::recapture} : FlowAction{};
    case FlowEvent::cancel:
      return step.kind == K::documentRecapture ? FlowAction{FlowAction::Kind::cancelAndReset} : FlowAction{};
  }
  return {};
}

void VerificationFlow::bind(Completion onCompletion, std::function<void()> onCancel) {
  onCompletion_ = std::move(onCompletion);
  onCancel_ = std::move(onCancel);
}

// The closure holds a weak pointer, so the subscription does not keep the flow alive, and it
// redraws on the main queue because the flow is main-thread-only. weak_from_this is empty unless
// the flow is already owned by a shared_ptr, which is why the view's factory calls this after
// make_shared.
void VerificationFlow::observeResponse() {
  std::weak_ptr<VerificationFlow> weak = weak_from_this();
  auto main = platform::Services::current().mainQueue();
  responseSubscription_ = VerificationResponse::shared()->subscribeResult([weak, main](const auto&) {
    main->async([weak] {
      if (auto flow = weak.lock()) flow->objectWillChange().send();
    });
  });
}

void VerificationFlow::go(VerificationStep step) {
  change([&] { currentStep_ = std::move(step); });
}

void VerificationFlow::handle(const VerificationStep& from, FlowEvent event) {
  // A callback from a screen that is no longer current is ignored; an example is a second tap on
  // faceIntro's button after the flow has moved to faceScanning.
  if (from != currentStep_) return;
  // Copied because go replaces currentStep_, and the recapture branch still needs the old step's
  // type.
  const VerificationStep step = currentStep_;
  const FlowAction action = transition(step, event);
  if (const char* line = transitionLog(step.kind, event)) log(line);
  switch (action.kind) {
    case FlowAction::Kind::none: return;
    case FlowAction::Kind::go: go(action.next); return;
    case FlowAction::Kind::cancelAndReset: handleCancelAndReset(); return;
    case FlowAction::Kind::complete: completeFlow(); return;
    case FlowAction::Kind::recapture:
      // A documentRecapture step without a type does nothing here.
      if (step.recaptureType) recapture(*step.recaptureType);
      return;
  }
}

// outcomeDelivered_ is never set back to false, so one flow delivers at most one outcome.
bool VerificationFlow::claimOutcome(const char* outcome) {
  if (outcomeDelivered_) {
    log(std::string("Dropped ") + outcome + ": this verification has already ended");
    return false;
  }
  outcomeDelivered_ = true;
  return true;
}

void VerificationFlow::handleCancelAndReset() {
  // The chip state is reset even when onCancel is unset or an outcome was already taken.
  ScanChipView::resetNFCState();
  if (onCancel_ && claimOutcome("onCancel")) onCancel_();
}

void VerificationFlow::completeFlow() {
  ScanChipView::resetNFCState();
  // Without a stored result nothing is claimed, so a later completion or cancel can still be
  // delivered.
  if (verificationResult_ && claimOutcome("onCompletion")) onCompletion_(*verificationResult_);
}

void VerificationFlow::handleResult(const VerificationResult& result) {
  // Results that arrive after an outcome are dropped before any state is touched.
  if (outcomeDelivered_) {
    log("Dropped a verification result: this verification has already ended");
    return;
  }
  // Stored before the step changes, so the completion screen built for the new step can read it.
  change([&] { verificationResult_ = result; });
  // Recapture needs both the flag and a type; a flagged result without a type goes straight to the
  // completion screen.
  if (result.requiresRecapture && result.recaptureType) {
    log("Verification result requires recapture: " + std::string(result.recaptureType->title()));
    change([&] { currentRecaptureType_ = result.recaptureType; });
    go(VerificationStep::documentRecapture(*result.recaptureType));
    return;
  }
  go(K::completionScreen);
}

void VerificationFlow::recapture(DocumentRecaptureType type) {
  // Sampled before clearing, because an image-quality recapture erases the passport scan and the
  // route depends on it. With a page captured, the flow returns to passportScan; otherwise it
  // returns to documentFront.
  const bool passportPageCaptured = Passport::shared().passportScan() != nullptr;
  clearDocumentScanData(type);
  navigateToDocumentScan(type, passportPageCaptured);
}

void VerificationFlow::clearDocumentScanData(DocumentRecaptureType type) const {
  log("Clearing document scan data for recapture: " + std::string(type.title()));
  // Each error type clears only the captures it invalidates; image quality clears whichever
  // document was scanned, judged by whether a passport page exists.
  switch (type.value()) {
    case DocumentRecaptureType::passportMRZError:
    case DocumentRecaptureType::passportOCRError:
      clearPassportCapture();
      Passport::shared().resetNFCRetryCount();
      break;
    case DocumentRecaptureType::stateIdFrontError: PhotoID::shared().setFrontScan(nullptr); break;
    case DocumentRecaptureType::stateIdBackError:
    case DocumentRecaptureType::stateIdBarcodeError: PhotoID::shared().setBackScan(nullptr); break;
    case DocumentRecaptureType::imageQualityError:
      if (Passport::shared().passportScan()) {
        clearPassportCapture();
      } else {
        clearIdCapture();
      }
      break;
    case DocumentRecaptureType::nfcTimeoutError:
      // The chip read is given up: the page scan and its MRZ stay for an image-only verification.
      Passport::shared().setPassportRFIDData(nullptr);
      Passport::shared().resetNFCRetryCount();
      break;
    case DocumentRecaptureType::generalAPIError:
      clearPassportCapture();
      clearIdCapture();
      break;
  }
}

void VerificationFlow::navigateToDocumentScan(DocumentRecaptureType type, bool passportPageCaptured) {
  log("Navigating to scan screen for recapture: " + std::string(type.title()));
  // nfcTimeoutError skips scanning and returns to processing after a chip-state reset, while
  // generalAPIError restarts at document selection.
  switch (type.value()) {
    case DocumentRecaptureType::passportMRZError:
    case DocumentRecaptureType::passportOCRError: go(K::passportScan); return;
    case DocumentRecaptureType::stateIdFrontError: go(K::documentFront); return;
    case DocumentRecaptureType::stateIdBackError:
    case DocumentRecaptureType::stateIdBarcodeError: go(K::documentBack); return;
    case DocumentRecaptureType::imageQualityError:
      go(passportPageCaptured ? K::passportScan : K::documentFront);
      return;
    case DocumentRecaptureType::nfcTimeoutError:
      ScanChipView::resetNFCState();
      go(K::processing);
      return;
    case DocumentRecaptureType::generalAPIError: go(K::documentSelection); return;
  }
}

bool VerificationFlow::shouldCollectOktaID() const {
  QuelloraSDK& sdk = QuelloraSDK::shared();
  // Collection is wanted only when the SDK includes the ID in the payload and none is already
  // stored.
  if (!sdk.includeOktaIDInVerificationPayload()) {
    log("Okta ID collection disabled in SDK configuration");
    return false;
  }
  std::optional<std::string> value;
  // Only std::exception is caught; other thrown types propagate to the caller.
  try {
    value = OktaIDKeychain::stored();
  } catch (const std::exception&) {
    value.reset();  // an unreadable item counts as none
  }
  if (value) {
    log("Okta ID already available in keychain: " + truncatedId(*value) + ", skipping collection");
    return false;
  }
  log("Okta ID not set, showing collection view");
  return true;
}

void VerificationFlow::handleOktaRegistrationFailure(const std::string& memberId, const std::string& errorMessage) {
  change([&] {
    // The count and the member ID are written in one change, so the processing screen built next
    // sees both.
    ++oktaRegistrationAttempts_;
    verifiedMemberId_ = memberId;
  });
  // The first failure (attempts 1) returns to processing with the error kept. The second failure
  // (attempts 2), and any later one, ends with a failed result on the completion screen.
  if (oktaRegistrationAttempts_ < 2) {
    log("Okta registration failed (attempt " + std::to_string(oktaRegistrationAttempts_) +
        "), proceeding to processing for client-side Okta handling");
    change([&] { oktaRegistrationError_ = errorMessage; });
    go(K::processing);
    return;
  }
  log("Okta registration failed after 2 attempts, showing failure screen");
  // This result replaces any earlier one, so the completion screen shows its message.
  VerificationResult failed;
  failed.isSuccessful = false;
  failed.errorMessage = "Okta ID registration failed. Please contact support.";
  change([&] {
    oktaRegistrationError_ = "Okta registration failed after multiple attempts";
    verificationResult_ = failed;
  });
  go(K::completionScreen);
}

}  // namespace Quellora
