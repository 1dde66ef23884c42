#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/camera/CameraEnvironment.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/DeviceCatalogue.h"

namespace Quellora::platform::camera {

class CaptureDevice;

// The cameras of this machine: the catalogue's simulated devices and, when
// asked for, a V4L2 webcam; sessions are made here with the same environment.
class CameraSystem {
 public:
  CameraSystem(CameraEnvironment environment, const DeviceCatalogue& catalogue);
  // QUELLORA_CAMERA_CATALOGUE (else `defaultCatalogue`), QUELLORA_CAMERA_MODE=strict|lenient
  // (default lenient), QUELLORA_CAMERA_SOURCE (a frame source for every simulated device)
  // and QUELLORA_WEBCAM (a /dev/video node, added as an external device).
  static std::shared_ptr<CameraSystem> fromEnvironment(CameraEnvironment environment,
                                                       const std::string& defaultCatalogue);

  const CameraEnvironment& environment() const { return environment_; }
  const std::vector<std::shared_ptr<CaptureDevice>>& devices() const { return devices_; }
  std::shared_ptr<CaptureDevice> device(const std::string& uniqueID) const;
  // The devices of the given types at the position (any position for unspecified), in catalogue order.
  std::vector<std::shared_ptr<CaptureDevice>> discover(const std::vector<DeviceType>& types, Position position) const;
  std::shared_ptr<CaptureDevice> defaultDevice(DeviceType type, Position position) const;
  std::shared_ptr<CaptureSession> makeSession() const;
  // Sessions made from now on start with this detector (the demo installs the vision one).
  void setMetadataDetector(CaptureSession::MetadataDetector detector);

  // Adds a V4L2 webcam (tried by hand only); throws CameraError when it cannot be opened.
  std::shared_ptr<CaptureDevice> addWebcam(const std::string& devicePath);

 private:
  CameraEnvironment environment_;
  std::vector<std::shared_ptr<CaptureDevice>> devices_;
  mutable std::mutex mutex_;
  CaptureSession::MetadataDetector detector_;
};

// The devices a discovery finds, as the phone's discovery session offers them.
class DiscoverySession {
 public:
  DiscoverySession(const CameraSystem& system, std::vector<DeviceType> deviceTypes, Position position)
      : devices_(system.discover(deviceTypes, position)) {}
  const std::vector<std::shared_ptr<CaptureDevice>>& devices() const { return devices_; }

 private:
  std::vector<std::shared_ptr<CaptureDevice>> devices_;
};

}  // namespace Quellora::platform::camera
