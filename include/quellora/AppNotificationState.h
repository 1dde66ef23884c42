#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quellora/Export.h"
#include "quellora/NotificationType.h"
#include "quellora/Subscription.h"

namespace Quellora {

// The pushed request the user is asked to answer: an observable object. The host
// hands it over; the screens read it and bind the request they show. Changes are made on the main queue
// in call order (except the first change of handleApprovalNotification()), and
// observers are called on the thread that made the change. Accessors may be
// called from any thread.
class QUELLORA_API AppNotificationState {
 public:
  static AppNotificationState& shared();

  std::optional<int64_t> requestId() const;
  void setRequestId(std::optional<int64_t> requestId);
  NotificationType notificationType() const;
  void setNotificationType(NotificationType type);
  std::string notificationTitle() const;
  void setNotificationTitle(std::string title);
  std::string notificationDescription() const;
  void setNotificationDescription(std::string description);

  [[nodiscard]] Subscription subscribeRequestId(std::function<void(const std::optional<int64_t>&)> observer);
  [[nodiscard]] Subscription subscribeNotificationType(std::function<void(const NotificationType&)> observer);
  [[nodiscard]] Subscription subscribeNotificationTitle(std::function<void(const std::string&)> observer);
  [[nodiscard]] Subscription subscribeNotificationDescription(std::function<void(const std::string&)> observer);
  // Called before any of the four properties changes, on the changing thread.
  [[nodiscard]] Subscription observeChanges(std::function<void()> willChange);

  // Queues (id, approval, title, description) on the main queue and returns at once.
  void handleApprovalNotification(std::optional<int64_t> requestId, std::string title, std::string description);
  // Sets the type to defaultType at once on this thread, then queues approval.
  void handleApprovalNotification();
  // Queues: no request id, type defaultType; title and description stay.
  void reset();
  void resetNotificationState();

  // Back to the initial state at once (tests).
  static void resetForTesting();

  AppNotificationState(const AppNotificationState&) = delete;
  AppNotificationState& operator=(const AppNotificationState&) = delete;

 private:
  AppNotificationState();
  ~AppNotificationState();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Quellora
