/*
 * A process-wide center that forwards observer registrations to the platform notification center,
 * unpacking each notification into name, object and user info for the observer.
 */
#include "quellora/NotificationCenter.h"

#include "platform/Services.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora {

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter();  // lives to the end of the process
  return *center;
}

Subscription NotificationCenter::addObserver(std::string name, Observer observer) {
  // The Subscription returned is the platform center's own.
  return platform::Services::current().notificationCenter()->addObserver(
      std::move(name), [observer = std::move(observer)](const platform::Notification& notification) {
        observer(notification.name, notification.object, notification.userInfo);
      });
}

}  // namespace Quellora
