#pragma once

#include <functional>
#include <memory>

#include "platform/camera/CameraTypes.h"

namespace Quellora::platform {
class Clock;
class DispatchQueue;
class NotificationCenter;
}  // namespace Quellora::platform

namespace Quellora::platform::camera {

class CameraAuthorization;

// What devices and sessions run on: the clock that paces frames, the main
// queue (notices), a worker queue (photos), and how misuse is treated.
struct CameraEnvironment {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<DispatchQueue> mainQueue;
  std::shared_ptr<DispatchQueue> workerQueue;
  std::shared_ptr<NotificationCenter> notificationCenter;
  std::shared_ptr<CameraAuthorization> authorization;  // none: access granted
  UsageMode mode = UsageMode::lenient;
  // True: a session thread delivers frames as they fall due. False: the
  // caller delivers them with CaptureSession::pump() (tests with a manual clock).
  bool deliveryThread = true;
  // How the session thread runs the work of each frame: false, running nothing,
  // ends the thread (the process exits). Default: the work at once.
  std::function<bool(const std::function<void()>&)> runFrameWork = [](const std::function<void()>& work) {
    work();
    return true;
  };
};

}  // namespace Quellora::platform::camera
