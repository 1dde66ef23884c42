#pragma once

#include <memory>
#include <mutex>

namespace Quellora::platform {

class DispatchQueue;
class NotificationCenter;

enum class DeviceOrientation { unknown = 0, portrait, portraitUpsideDown, landscapeLeft, landscapeRight, faceUp, faceDown };

// How the device is held: settable (no sensor here). Each change posts
// "UIDeviceOrientationDidChangeNotification" on the main queue.
class DeviceOrientationProvider {
 public:
  static constexpr const char* didChangeNotification = "UIDeviceOrientationDidChangeNotification";

  DeviceOrientationProvider(std::shared_ptr<NotificationCenter> center, std::shared_ptr<DispatchQueue> mainQueue,
                            DeviceOrientation initial = DeviceOrientation::portrait);

  DeviceOrientation orientation() const;
  void setOrientation(DeviceOrientation orientation);

 private:
  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<DispatchQueue> mainQueue_;
  mutable std::mutex mutex_;
  DeviceOrientation orientation_;
};

}  // namespace Quellora::platform
