/*
 * Submits a yes/no answer for the request shown by an entry view, through the approval or the
 * authentication service depending on kind. appeared binds the shown request and republishes on
 * each change of it. handleDecision rejects a second tap while one is in flight, a request already
 * answered, a missing id, or a request no longer the shared one, then calls submit. submit sends
 * on a background task, and finish runs back on the main queue: it clears the in-flight flag,
 * records the request id on success and reports to the completion.
 */
#include "screens/auth/DecisionEntryModel.h"


#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalResponse.h"
#include "quellora/AuthenticationResponseService.h"
#include "quellora/LogManager.h"

namespace Quellora {
namespace {
// An absent id logs as "nil".
std::string idText(const std::optional<int64_t>& id) { return id ? std::to_string(*id) : "nil"; }

std::string kitText(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }

struct Outcome {
  bool success = false;
  std::string failureMessage;
};

Outcome sendApproval(const std::string& value, int64_t requestId) {
  const auto result = ApprovalResponse::shared().sendApprovalResponse(value, requestId);
  if (!result) return {false, kitText("approval_request_failed")};
  // A missing result fails with localized text. Otherwise approval succeeds only on status code
  // 200.
  return {result->statusCode == 200, result->message};
}

Outcome sendAuthentication(const std::string& value, int64_t requestId) {
  const auto result = AuthenticationResponseService::shared().sendAuthenticationResponse(value, requestId);
  if (!result) return {false, kitText("authentication_response_failed")};
  // The status matches "SUCCESS" ignoring ASCII case.
  return {platform::equalsIgnoringAsciiCase(result->status, "SUCCESS"), result->message};
}
}  // namespace

std::string DecisionEntryModel::source() const {
  return kind_ == DecisionEntryKind::approval ? "QuelloraApprovalView" : "QuelloraAuthenticationRequestView";
}

std::string DecisionEntryModel::failure() const {
  // The failure code reported through the completion, chosen by kind.
  return kind_ == DecisionEntryKind::approval ? "approval_failed" : "authentication_failed";
}

void DecisionEntryModel::appeared(std::optional<int64_t> requestId) {
  std::weak_ptr<DecisionEntryModel> weak = weak_from_this();
  // Every change republishes so the view redraws, but only a stale request is logged.
  shown_.bind(requestId, [weak] {
    auto model = weak.lock();
    if (!model) return;
    model->objectWillChange().send();
    if (!model->shown_.isStale()) return;
    logError("FCM Orchestrator: requestId " + idText(model->shown_.id()) +
                 " was replaced by another request; nothing more is sent from this screen",
             model->source());
  });
  platform::print(std::string("🚀 Quellora.") +
                  (kind_ == DecisionEntryKind::approval ? "ApprovalView" : "AuthenticationRequestEntryView") +
                  " appeared - FCM Flow");
  logDebug("FCM Orchestrator: onAppear, current requestId=" + idText(requestId), source());
}

void DecisionEntryModel::handleDecision(const std::string& decision, bool environmentIsShared,
                                        Completion onCompletion) {
  const auto requestId = shown_.id();
  logDebug("FCM Orchestrator: on" + std::string(decision == "yes" ? "Approve" : "Deny") +
               " triggered, requestId=" + idText(requestId),
           source());
  // A tap while a submission is in flight is dropped without calling the completion.
  if (isSubmittingResponse_) return;  // the answer in flight is the only one
  // After a delivery for this id, taps are ignored without calling the completion. A failed
  // attempt leaves deliveredRequestId_ unchanged, so a retry is allowed.
  if (responseDelivered(requestId)) {
    logWarning("FCM Orchestrator: a response was already delivered, " + decision + " ignored", source());
    return;
  }
  // A missing id reports the failure code through the completion at once, with nothing sent.
  if (!requestId) {
    logError("FCM Orchestrator: requestId is nil, failing with " + failure(), source());
    if (onCompletion) onCompletion(failure());
    return;
  }
  // The request shown must still be the shared state's: the owner's check was for it.
  if (!environmentIsShared || !shown_.stillShown()) {
    logError("FCM Orchestrator: requestId " + idText(requestId) + " is not the shared request " +
                 idText(AppNotificationState::shared().requestId()) + ", failing with " + failure(),
             source());
    if (onCompletion) onCompletion(failure());
    return;
  }
  submit(decision, *requestId, std::move(onCompletion));
}

void DecisionEntryModel::submit(const std::string& decision, int64_t requestId, Completion onCompletion) {
  objectWillChange().send();
  // The flag is set before the task starts, so a second tap during the send returns early above.
  isSubmittingResponse_ = true;
  // "yes" maps to "Approved" and any other decision to "Deny".
  const std::string value = decision == "yes" ? "Approved" : "Deny";
  const bool approval = kind_ == DecisionEntryKind::approval;
  // The strong self keeps the model alive until finish reports, even if the screen is gone.
  auto self = shared_from_this();  // the answer outlives the screen and still reports
  auto main = platform::Services::current().mainQueue();
  platform::Task::run([self, main, approval, value, decision, requestId, onCompletion = std::move(onCompletion)] {
    const Outcome outcome = approval ? sendApproval(value, requestId) : sendAuthentication(value, requestId);
    main->async([self, outcome, decision, requestId, onCompletion] {
      self->finish(decision, requestId, outcome.success, outcome.failureMessage, onCompletion);
    });
  });
}

void DecisionEntryModel::finish(const std::string& decision, int64_t requestId, bool success,
                                const std::string& failureMessage, const Completion& onCompletion) {
  objectWillChange().send();
  isSubmittingResponse_ = false;
  // Only a success records the id. A failure leaves any earlier delivered id as it was.
  if (success) deliveredRequestId_ = requestId;
  const std::string what = kind_ == DecisionEntryKind::approval ? "Approval" : "Authentication";
  logDebug(what + " response submission finished (success=" + (success ? "true" : "false") + ")", source());
  if (!success) logWarning(what + " response failed: " + failureMessage, source());
  // On success the completion receives the original decision ("yes" or "no"), otherwise the kind's
  // failure code.
  if (onCompletion) onCompletion(success ? decision : failure());
}

}  // namespace Quellora
