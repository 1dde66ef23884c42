#pragma once

#include <atomic>

namespace Quellora::platform::camera {

// Faults a test can inject into a device.
struct DeviceFaults {
  std::atomic<bool> nextLockFails = false;        // consumed by the next lockForConfiguration()
  std::atomic<bool> inputCannotBeMade = false;    // DeviceInput::create throws
  std::atomic<bool> sessionRefusesInput = false;  // canAddInput is false
  std::atomic<bool> manualHDRRefused = false;     // setVideoHDREnabled throws, HDR state kept
  std::atomic<bool> photoFails = false;           // photos report an error
  std::atomic<bool> photoUndecodable = false;     // photos carry bytes that do not decode
};

}  // namespace Quellora::platform::camera
