#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/Subscription.h"

namespace Quellora {

// The default notification centre, where the kit tells the host: QuelloraSDK's
// fcmTokenUpdatedNotification and verificationRequestWillSendNotification, and
// SDKNotificationBridge's notificationReceived and internalNotificationReceived.
// Observers run on the posting thread, in the order they were added.
class QUELLORA_API NotificationCenter {
 public:
  // The notification's name, its object and its user info (null when it has none).
  using Observer =
      std::function<void(const std::string& name, const nlohmann::json& object, const nlohmann::json& userInfo)>;

  static NotificationCenter& defaultCenter();

  // Observes the notifications named `name` (an empty name: every notification)
  // until the subscription is cancelled or destroyed. A post already under way on
  // another thread may still call the observer once after that: what it uses must
  // outlive such a post (hold it by shared_ptr), or be posted to from one thread.
  [[nodiscard]] Subscription addObserver(std::string name, Observer observer);

 private:
  NotificationCenter() = default;
};

}  // namespace Quellora
