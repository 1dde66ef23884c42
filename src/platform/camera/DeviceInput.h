#pragma once

#include <memory>
#include <string>

namespace Quellora::platform::camera {

class CaptureDevice;

// A device as a session input.
class DeviceInput {
 public:
  // Throws CameraError when camera access is not granted or the input cannot be made.
  static std::shared_ptr<DeviceInput> create(std::shared_ptr<CaptureDevice> device);

  const std::shared_ptr<CaptureDevice>& device() const { return device_; }
  std::string description() const;

 private:
  explicit DeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<CaptureDevice> device_;
};

}  // namespace Quellora::platform::camera
