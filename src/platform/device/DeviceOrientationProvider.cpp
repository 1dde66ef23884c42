/*
 * Holds a settable device orientation behind a mutex and posts a change notification on the main
 * queue when it changes.
 */
#include "platform/device/DeviceOrientationProvider.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora::platform {

DeviceOrientationProvider::DeviceOrientationProvider(std::shared_ptr<NotificationCenter> center,
                                                     std::shared_ptr<DispatchQueue> mainQueue,
                                                     DeviceOrientation initial)
    : center_(std::move(center)), mainQueue_(std::move(mainQueue)), orientation_(initial) {}

DeviceOrientation DeviceOrientationProvider::orientation() const {
  std::lock_guard lock(mutex_);
  return orientation_;
}

void DeviceOrientationProvider::setOrientation(DeviceOrientation orientation) {
  {
    std::lock_guard lock(mutex_);
    // Setting the same orientation posts nothing. The post is queued after the lock is released
    // and carries no value, so listeners must read orientation().
    if (orientation_ == orientation) return;
    orientation_ = orientation;
  }
  mainQueue_->async([center = center_] { center->post(didChangeNotification); });
}

}  // namespace Quellora::platform
