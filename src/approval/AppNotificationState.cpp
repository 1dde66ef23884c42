/*
 * Keeps the app's current notification (request id, type, title and description) in one
 * process-wide instance whose fields are published values that can be observed one by one or all
 * together. The setters write straight through, so subscribers run on the calling thread. The
 * handle and reset methods post their writes to the main queue instead, so those writes land
 * later, in the order they were posted. Title and description start as fixed texts, and only
 * resetForTesting restores them.
 */
#include "quellora/AppNotificationState.h"

#include <utility>

#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"

namespace Quellora {

namespace {
constexpr const char* kInitialTitle = "Approval Request";
constexpr const char* kInitialDescription = "Please review and approve this request";

// The work is posted asynchronously, so it runs after the caller has returned, never inside the
// call.
void onMainQueue(std::function<void()> work) { platform::Services::current().mainQueue()->async(std::move(work)); }
}  // namespace

// Each field is built with *this, so a change to any of them is reported through this object's
// objectWillChange.
struct AppNotificationState::State : platform::ObservableObject {
  platform::Published<std::optional<int64_t>> requestId{std::nullopt, *this};
  platform::Published<NotificationType> notificationType{NotificationType::defaultType, *this};
  platform::Published<std::string> notificationTitle{kInitialTitle, *this};
  platform::Published<std::string> notificationDescription{kInitialDescription, *this};
};

AppNotificationState::AppNotificationState() : state_(std::make_unique<State>()) {}

AppNotificationState::~AppNotificationState() = default;

AppNotificationState& AppNotificationState::shared() {
  // Created on first use and never deleted, so the returned reference stays valid for the life of
  // the process.
  static auto* instance = new AppNotificationState();
  return *instance;
}

std::optional<int64_t> AppNotificationState::requestId() const { return state_->requestId.value(); }
void AppNotificationState::setRequestId(std::optional<int64_t> requestId) { state_->requestId.set(requestId); }
NotificationType AppNotificationState::notificationType() const { return state_->notificationType.value(); }
void AppNotificationState::setNotificationType(NotificationType type) { state_->notificationType.set(type); }
std::string AppNotificationState::notificationTitle() const { return state_->notificationTitle.value(); }
void AppNotificationState::setNotificationTitle(std::string title) { state_->notificationTitle.set(std::move(title)); }
std::string AppNotificationState::notificationDescription() const { return state_->notificationDescription.value(); }
void AppNotificationState::setNotificationDescription(std::string description) {
  state_->notificationDescription.set(std::move(description));
}

Subscription AppNotificationState::subscribeRequestId(std::function<void(const std::optional<int64_t>&)> observer) {
  return state_->requestId.subscribe(std::move(observer));
}
Subscription AppNotificationState::subscribeNotificationType(std::function<void(const NotificationType&)> observer) {
  return state_->notificationType.subscribe(std::move(observer));
}
Subscription AppNotificationState::subscribeNotificationTitle(std::function<void(const std::string&)> observer) {
  return state_->notificationTitle.subscribe(std::move(observer));
}
Subscription AppNotificationState::subscribeNotificationDescription(
    std::function<void(const std::string&)> observer) {
  return state_->notificationDescription.subscribe(std::move(observer));
}

// The observer learns that some field changed, but not which field or its new value.
Subscription AppNotificationState::observeChanges(std::function<void()> willChange) {
  return state_->objectWillChange().subscribe(std::move(willChange));
}

void AppNotificationState::handleApprovalNotification(std::optional<int64_t> requestId, std::string title,
                                                      std::string description) {
  // The values are captured by copy or move, so the caller's strings may be gone before the block
  // runs.
  onMainQueue([this, requestId, title = std::move(title), description = std::move(description)] {
    setRequestId(requestId);
    setNotificationTitle(title);
    setNotificationDescription(description);
    // The type is set last, so an observer of the type sees the id, title and description already
    // in place.
    setNotificationType(NotificationType::approval);
    platform::print("🔔 AppNotificationState updated: requestId=" + std::to_string(requestId.value_or(-1)) +
                    ", type=.approval");
  });
}

// The type switches to defaultType at once on the calling thread, then to approval when the main
// queue runs the block; id, title and description stay as they were.
void AppNotificationState::handleApprovalNotification() {
  setNotificationType(NotificationType::defaultType);
  onMainQueue([this] { setNotificationType(NotificationType::approval); });
}

void AppNotificationState::reset() {
  // Title and description are left unchanged.
  onMainQueue([this] {
    setRequestId(std::nullopt);
    setNotificationType(NotificationType::defaultType);
    platform::print("🔔 AppNotificationState reset");
  });
}

void AppNotificationState::resetNotificationState() { reset(); }

// Unlike reset, this writes at once on the calling thread and also restores the initial title and
// description.
void AppNotificationState::resetForTesting() {
  AppNotificationState& state = shared();
  state.setRequestId(std::nullopt);
  state.setNotificationType(NotificationType::defaultType);
  state.setNotificationTitle(kInitialTitle);
  state.setNotificationDescription(kInitialDescription);
}

}  // namespace Quellora
