/*
 * Runs the account verification off the main thread and turns its result into the processing
 * screen's state. appeared() cancels any earlier run, then posts the call to the global queue; the
 * result returns to the main queue through runToken_'s guard and a weak reference, so a cancelled
 * run or a destroyed model receives nothing. handle() passes a success straight to onComplete_,
 * keeps a final failure on the panel, and shows any other failure before handing it on after
 * handOffDelay under handOffToken_. verify_ is copied when appeared() runs, so a later bind() does
 * not change a run already started.
 */
#include "screens/flow/VerificationProcessingModel.h"

#include <chrono>
#include <exception>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/LogManager.h"
#include "quellora/VerificationResponse.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/flow/VerificationProcessingView.h"
#include "screens/passport/ChipScanLog.h"
#include "theme/StringConstants.h"

namespace Quellora {

namespace {
constexpr const char* kSource = "VerificationProcessingView";

// Builds a failed result that carries only the given message; every other field keeps its default.
VerificationResult failure(const std::string& message) {
  VerificationResult result;
  result.errorMessage = message;
  return result;
}
}  // namespace

VerificationProcessingModel::VerificationProcessingModel()
    : displayMessage_(StringConstants::kMsgPleaseDoNotC) {}

// The view calls this on every render, so the callbacks are replaced each time; the hand-off reads
// onComplete_ when it fires rather than keeping the one present at the start.
void VerificationProcessingModel::bind(std::function<void(const VerificationResult&)> onComplete,
                                       std::function<void()> onBack,
                                       std::function<VerificationResult()> verify) {
  onComplete_ = std::move(onComplete);
  onBack_ = std::move(onBack);
  verify_ = std::move(verify);
}

void VerificationProcessingModel::cancelAll() {
  runToken_.cancel();
  handOffToken_.cancel();
}

// The old tokens are cancelled first, so closures still holding copies of them stay dead. Fresh
// tokens are then installed for this run.
void VerificationProcessingModel::appeared() {
  cancelAll();
  runToken_ = {};
  handOffToken_ = {};
  logInfo("📋 Running initial verification", kSource);
  std::weak_ptr<VerificationProcessingModel> weak = weak_from_this();
  auto main = platform::Services::current().mainQueue();
  // The worker gets copies of the token and the callback, so it never touches the model's members
  // off the main thread.
  const platform::ui::CancelToken token = runToken_;
  auto verify = verify_;
  platform::Services::current().globalQueue()->async([weak, main, token, verify] {
    // A run cancelled before the worker picks it up makes no call at all.
    if (token.isCancelled()) return;
    VerificationResult result;
    try {
      result = verify ? verify() : VerificationResponse::shared()->verifyAccount();
    } catch (const std::exception& error) {  // the round trip reports its failures as results; this is a last guard
      result = failure(std::string("General error occurred: ") + error.what());
    }
    // The result is dropped if the run was cancelled meanwhile, or if the model is gone by the
    // time the main queue runs it.
    main->async(token.guard([weak, result] {
      if (auto model = weak.lock()) model->handle(result);
    }));
  });
}

void VerificationProcessingModel::disappeared() { cancelAll(); }

void VerificationProcessingModel::back() {
  handOffToken_.cancel();
  if (onBack_) onBack_();
}

void VerificationProcessingModel::handle(const VerificationResult& result) {
  if (result.isSuccessful) {
    // The full name is stored under "accountFullName" before onComplete_ runs, so the next screen
    // can already read it.
    if (result.fullName) platform::Services::current().userDefaults()->set("accountFullName", *result.fullName);
    ChipScanLog::console("✅ Verification successful - proceeding to results screen");
    if (onComplete_) onComplete_(result);
    return;
  }
  const std::string message = result.errorMessage.value_or("Unknown error");
  ChipScanLog::console("❌ Verification failed: " + message, "❌ Verification failed: %s", message.c_str());
  // A final failure replaces the server text with the kit's generic failure text and schedules no
  // hand-off, so it stays on the panel until back().
  if (VerificationProcessingView::isFinalFailure(result.errorMessage)) {
    change([this] {
      displayMessage_ = documentscreen::kitString("verify_process_fail_viewText");
      showProgress_ = false;
    });
    return;
  }
  // Any other failure shows its own message, or the generic text when it has none, while the
  // hand-off below is pending.
  change([&] {
    displayMessage_ = result.errorMessage.value_or(documentscreen::kitString("verify_process_fail_viewText"));
    showProgress_ = false;
  });
  std::weak_ptr<VerificationProcessingModel> weak = weak_from_this();
  // handOffDelay is in seconds: 2.0 becomes a two-second platform Duration.
  const auto delay = std::chrono::duration_cast<platform::Duration>(
      std::chrono::duration<double>(VerificationProcessingView::handOffDelay));
  // Guarded by handOffToken_, so back() or a disappearance within the delay cancels the hand-off.
  platform::Services::current().mainQueue()->asyncAfter(delay, handOffToken_.guard([weak, result] {
    auto model = weak.lock();
    if (model && model->onComplete_) model->onComplete_(result);
  }));
}

}  // namespace Quellora
