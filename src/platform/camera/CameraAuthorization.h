#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::camera {

enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

// Whether the app may use the camera. Without a device prompt on Linux the
// status is set: QUELLORA_CAMERA_ACCESS=granted|denied|prompt, by a test, or
// denied when a webcam refuses access (EACCES).
class CameraAuthorization {
 public:
  CameraAuthorization(AuthorizationStatus status, std::shared_ptr<DispatchQueue> worker);
  // From QUELLORA_CAMERA_ACCESS (default granted; other values: a warning and the default).
  static std::shared_ptr<CameraAuthorization> fromEnvironment(std::shared_ptr<DispatchQueue> worker);

  AuthorizationStatus status() const;
  void setStatus(AuthorizationStatus status);
  // The answer a prompt gets (granted unless set).
  void setPromptAnswer(bool granted);
  // Answers on the worker queue; at "not determined" the prompt answer decides and is kept.
  void requestAccess(std::function<void(bool granted)> completion);
  void noteAccessDenied() { setStatus(AuthorizationStatus::denied); }

 private:
  mutable std::mutex mutex_;
  AuthorizationStatus status_;
  bool promptAnswer_ = true;
  std::shared_ptr<DispatchQueue> worker_;
};

}  // namespace Quellora::platform::camera
