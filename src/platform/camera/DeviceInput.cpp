/*
 * Makes a session input for a device. It throws CameraError when there is no device, when an
 * authorization object exists and is not authorised, or when the device's inputCannotBeMade fault
 * is set.
 */
#include "platform/camera/DeviceInput.h"

#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CaptureDevice.h"

namespace Quellora::platform::camera {

std::shared_ptr<DeviceInput> DeviceInput::create(std::shared_ptr<CaptureDevice> device) {
  if (!device) throw CameraError("No device for the input");
  // An environment without an authorization object skips this check entirely.
  if (const auto& authorization = device->environment().authorization;
      authorization && authorization->status() != AuthorizationStatus::authorized) {
    throw CameraError("Camera access is not authorised");
  }
  if (device->faults().inputCannotBeMade) throw CameraError("Cannot use " + device->localizedName());
  return std::shared_ptr<DeviceInput>(new DeviceInput(std::move(device)));
}

std::string DeviceInput::description() const {
  return "<DeviceInput: " + device_->localizedName() + " [" + device_->uniqueID() + "]>";
}

}  // namespace Quellora::platform::camera
