/*
 * Sends an authentication decision behind a biometric gate, once per request and decision value.
 * appeared binds the shown request, and once it is displayed, start either takes over an existing
 * delivery from a process-wide map keyed by (request id, decision value) or starts the gate.
 * gateChanged sends on a pass or answers failure. send registers a Delivery in the map before the
 * background send, so later showings attach to it. The outcome is finished on the main queue and
 * passed to every waiting model, and answer sets the published result.
 */
#include "screens/auth/AuthenticationResponseModel.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppNotificationState.h"
#include "quellora/AuthenticationResponseService.h"
#include "quellora/LogManager.h"
#include "screens/auth/DecisionResultScreen.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {
constexpr const char* kSource = "AuthenticationResponseView";

struct Outcome {
  bool succeeded = false;
  std::string message;
};

// A missing reply counts as a failure with localized text. Success needs the reply status to
// upper-case to "SUCCESS", so "success" also passes.
Outcome deliver(const std::string& decisionValue, int64_t requestId) {
  const auto reply = AuthenticationResponseService::shared().sendAuthenticationResponse(decisionValue, requestId);
  if (!reply) {
    logDebug("Authentication failed: no response", kSource);
    return {false, decisionKitText("authentication_response_failed")};
  }
  logDebug("Authentication decision sent: " + reply->message, kSource);
  return {UnicodeText::uppercased(reply->status) == "SUCCESS", reply->message};
}
}  // namespace

// One request's decision: its outcome once in, and the screens waiting for it.
struct AuthenticationResponseModel::Delivery {
  std::optional<Outcome> outcome;
  std::vector<std::function<void(const Outcome&)>> waiters;

  void finish(const Outcome& result) {
    // The outcome is stored before the waiters run, so a model attaching later reads it at once.
    // The waiter list is emptied first, so each waiter is called exactly once.
    outcome = result;
    for (auto& waiter : std::exchange(waiters, {})) waiter(result);
  }
};

namespace {
// One delivery per request and decision value.
using DeliveryKey = std::pair<int64_t, std::string>;

std::map<DeliveryKey, std::shared_ptr<AuthenticationResponseModel::Delivery>>& deliveries() {
  // A function-local static shared by every model for the life of the process. Entries go only
  // when takenOver drops a failed one or resetForTesting clears the map.
  static std::map<DeliveryKey, std::shared_ptr<AuthenticationResponseModel::Delivery>> byKey;
  return byKey;
}

// The delivery a showing takes over: one in flight or delivered; a failed one is forgotten, to be sent again.
std::shared_ptr<AuthenticationResponseModel::Delivery> takenOver(const DeliveryKey& key) {
  auto& byKey = deliveries();
  const auto found = byKey.find(key);
  if (found == byKey.end()) return nullptr;
  // An in-flight delivery (no outcome yet) or a succeeded one is reused. A failed one is erased,
  // so the caller sends afresh after its own gate.
  if (found->second->outcome && !found->second->outcome->succeeded) {
    byKey.erase(found);
    return nullptr;
  }
  return found->second;
}
}  // namespace

AuthenticationResponseModel::AuthenticationResponseModel()
    : gate_(std::make_shared<BiometricGate>(
          BiometricGateTexts{"Authentication Request", "Authenticate to send your decision", kSource, ""})) {}

void AuthenticationResponseModel::resetForTesting() { deliveries().clear(); }

void AuthenticationResponseModel::appeared(const std::string& decisionValue, platform::ui::CancelToken lifetime) {
  decisionValue_ = decisionValue;
  std::weak_ptr<AuthenticationResponseModel> weak = weak_from_this();
  // Staleness ends the screen only before any delivery is attached and before an answer. Once
  // attached, that delivery's reply stands.
  auto onChange = [weak] {
    auto model = weak.lock();
    if (!model || !model->shown_.isStale() || model->isAttached_ || model->isAnswered_) return;
    logDebug("Authentication failed: another request replaced the one shown; nothing sent", kSource);
    model->answer(false, decisionKitText("authentication_response_failed"));
  };
  // The view lifetime moves into the closure, so the gate's passes started from here stop when the
  // view goes.
  auto onDisplayed = [weak, lifetime = std::move(lifetime)] {
    if (auto model = weak.lock()) model->start(lifetime);
  };
  shown_.bind(AppNotificationState::shared().requestId(), onChange, onDisplayed);
}

void AuthenticationResponseModel::start(platform::ui::CancelToken lifetime) {
  const auto requestId = shown_.id();
  // Without a request id, the screen fails without running the gate.
  if (!requestId) {
    logDebug("Authentication failed: no request to answer", kSource);
    answer(false, decisionKitText("authentication_response_failed"));
    return;
  }
  if (auto delivery = takenOver({*requestId, decisionValue_})) {
    logDebug("Decision \"" + decisionValue_ + "\" for request " + std::to_string(*requestId) +
                 " already sent: showing its reply",
             kSource);
    attach(delivery);
    return;
  }
  gate_->start(std::move(lifetime));
}

void AuthenticationResponseModel::gateChanged(AuthenticationState state) {
  // Gate changes after attach or answer send nothing. If an authenticated request is no longer
  // shown, nothing happens here; onChange handles that case.
  if (isAttached_ || isAnswered_ || !shown_.id()) return;
  if (state == AuthenticationState::authenticated) {
    if (shown_.stillShown()) send();
  } else if (state == AuthenticationState::authenticationFailed) {
    logDebug(
        "Authentication failed: the device owner was not verified; "
        "nothing sent",
        kSource);
    answer(false, decisionKitText("authentication_response_failed"));
  }
}

void AuthenticationResponseModel::send() {
  // gateChanged returns early when shown_.id() is empty, so an id is present here.
  const int64_t requestId = *shown_.id();
  const DeliveryKey key{requestId, decisionValue_};
  if (auto delivery = takenOver(key)) {
    attach(delivery);  // another showing sent it meanwhile
    return;
  }
  auto delivery = std::make_shared<Delivery>();
  // The delivery is registered before the task runs, so a showing that arrives mid-flight attaches
  // to it instead of sending a second time.
  deliveries().emplace(key, delivery);
  attach(delivery);
  auto main = platform::Services::current().mainQueue();
  // The task's capture keeps the Delivery alive even if the map is cleared. finish is posted to
  // the main queue because models run on the main thread only.
  platform::Task::run([delivery, main, value = decisionValue_, requestId] {
    const Outcome outcome = deliver(value, requestId);
    main->async([delivery, outcome] { delivery->finish(outcome); });
  });
}

void AuthenticationResponseModel::attach(const std::shared_ptr<Delivery>& delivery) {
  // This is set before the outcome check, so later gate changes and staleness notices are ignored.
  isAttached_ = true;
  if (delivery->outcome) {
    answer(delivery->outcome->succeeded, delivery->outcome->message);
    return;
  }
  std::weak_ptr<AuthenticationResponseModel> weak = weak_from_this();
  // A model destroyed before the reply simply drops it, while other waiters are still served.
  delivery->waiters.push_back([weak](const Outcome& outcome) {
    if (auto model = weak.lock()) model->answer(outcome.succeeded, outcome.message);
  });
}

void AuthenticationResponseModel::answer(bool succeeded, std::string message) {
  // Observers are told before the fields change.
  objectWillChange().send();
  isAnswered_ = true;
  submissionSucceeded_ = succeeded;
  displayMessage_ = std::move(message);
}

}  // namespace Quellora
