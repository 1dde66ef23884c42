/*
 * Holds the camera access status behind a mutex and answers access requests on the worker queue.
 * fromEnvironment picks the starting status from QUELLORA_CAMERA_ACCESS. requestAccess resolves a
 * notDetermined status with the stored prompt answer and keeps the result, so later requests and
 * status() see it.
 */
#include "platform/camera/CameraAuthorization.h"

#include <cstdlib>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

CameraAuthorization::CameraAuthorization(AuthorizationStatus status, std::shared_ptr<DispatchQueue> worker)
    : status_(status), worker_(std::move(worker)) {}

std::shared_ptr<CameraAuthorization> CameraAuthorization::fromEnvironment(std::shared_ptr<DispatchQueue> worker) {
  AuthorizationStatus status = AuthorizationStatus::authorized;
  // An unset or empty variable leaves the status at authorized.
  if (const char* value = std::getenv("QUELLORA_CAMERA_ACCESS"); value && *value) {
    const std::string text = value;
    if (text == "denied") {
      status = AuthorizationStatus::denied;
    } else if (text == "prompt") {
      status = AuthorizationStatus::notDetermined;
    } else if (text != "granted") {
      cameraLog().log(OSLogType::error, "QUELLORA_CAMERA_ACCESS=" + text + " is not granted, denied or prompt; using granted");
    }
  }
  return std::make_shared<CameraAuthorization>(status, std::move(worker));
}

AuthorizationStatus CameraAuthorization::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CameraAuthorization::setStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void CameraAuthorization::setPromptAnswer(bool granted) {
  std::lock_guard lock(mutex_);
  promptAnswer_ = granted;
}

void CameraAuthorization::requestAccess(std::function<void(bool granted)> completion) {
  bool granted;
  {
    std::lock_guard lock(mutex_);
    // Only notDetermined is resolved; restricted and denied stay as they are and answer false.
    if (status_ == AuthorizationStatus::notDetermined)
      status_ = promptAnswer_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    granted = status_ == AuthorizationStatus::authorized;
  }
  // The completion runs on the worker queue after the mutex has been released.
  worker_->async([completion = std::move(completion), granted] { completion(granted); });
}

}  // namespace Quellora::platform::camera
