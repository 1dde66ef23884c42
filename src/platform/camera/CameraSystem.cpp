/*
 * Builds the machine's camera list from a catalogue, widened when asked by environment variables
 * and a V4L2 webcam, and hands out devices and sessions that share one environment. Construction
 * makes every device first and then wires composite devices to their constituents in a second
 * pass. fromEnvironment afterwards applies the mode, the frame source and the webcam settings.
 * Lookups scan the device list in order, and makeSession installs the detector set by
 * setMetadataDetector.
 */
#include "platform/camera/CameraSystem.h"

#include <algorithm>
#include <cstdlib>

#include "platform/camera/CameraError.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/FrameSources.h"
#include "platform/camera/V4L2Controls.h"
#include "platform/camera/V4L2Source.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

namespace {

// Unset and empty variables both give an empty string, so callers treat them alike.
std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

CameraSystem::CameraSystem(CameraEnvironment environment, const DeviceCatalogue& catalogue)
    : environment_(std::move(environment)) {
  for (const DeviceDescription& description : catalogue.devices()) {
    auto device = std::make_shared<CaptureDevice>(description, environment_);
    // A device whose catalogue entry has no source keeps no factory until QUELLORA_CAMERA_SOURCE
    // or a later setFrameSource supplies one.
    if (!description.source.empty())
      device->setFrameSource(frameSourceFactory(description.source, environment_.authorization));
    devices_.push_back(std::move(device));
  }
  // A second pass is needed because a constituent may be listed after the device built from it. An
  // unknown ID yields an empty weak pointer, which constituentDevices skips.
  for (const auto& device : devices_) {
    std::vector<std::weak_ptr<CaptureDevice>> constituents;
    for (const std::string& id : device->description().constituentIDs) constituents.push_back(this->device(id));
    device->setConstituents(std::move(constituents));
  }
}

std::shared_ptr<CameraSystem> CameraSystem::fromEnvironment(CameraEnvironment environment,
                                                            const std::string& defaultCatalogue) {
  const std::string mode = environmentText("QUELLORA_CAMERA_MODE");
  if (mode == "strict") {
    environment.mode = UsageMode::strict;
  } else {
    environment.mode = UsageMode::lenient;
    if (!mode.empty() && mode != "lenient")
      cameraLog().log(OSLogType::error, "QUELLORA_CAMERA_MODE=" + mode + " is not strict or lenient; using lenient");
  }
  std::string catalogueFile = environmentText("QUELLORA_CAMERA_CATALOGUE");
  if (catalogueFile.empty()) catalogueFile = defaultCatalogue;
  auto system = std::make_shared<CameraSystem>(environment, DeviceCatalogue::load(catalogueFile));
  if (const std::string source = environmentText("QUELLORA_CAMERA_SOURCE"); !source.empty()) {
    // Overrides every catalogue device, including those whose description named a source; the
    // webcam is added afterwards and keeps its own V4L2 source.
    for (const auto& device : system->devices_) device->setFrameSource(frameSourceFactory(source, environment.authorization));
  }
  if (const std::string webcam = environmentText("QUELLORA_WEBCAM"); !webcam.empty()) {
    try {
      system->addWebcam(webcam);
    } catch (const CameraError& error) {
      cameraLog().log(OSLogType::error, error.what());
    }
  }
  return system;
}

std::shared_ptr<CaptureDevice> CameraSystem::device(const std::string& uniqueID) const {
  for (const auto& device : devices_) {
    if (device->uniqueID() == uniqueID) return device;
  }
  return nullptr;
}

std::vector<std::shared_ptr<CaptureDevice>> CameraSystem::discover(const std::vector<DeviceType>& types,
                                                                   Position position) const {
  std::vector<std::shared_ptr<CaptureDevice>> found;
  for (const auto& device : devices_) {
    const bool typeMatches = std::find(types.begin(), types.end(), device->deviceType()) != types.end();
    // Example: types {builtInWideAngleCamera} with unspecified yields wide-angle cameras at both
    // back and front; an empty type list yields nothing.
    if (typeMatches && (position == Position::unspecified || device->position() == position)) found.push_back(device);
  }
  return found;
}

std::shared_ptr<CaptureDevice> CameraSystem::defaultDevice(DeviceType type, Position position) const {
  const auto found = discover({type}, position);
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<CaptureSession> CameraSystem::makeSession() const {
  // The session is created before the mutex is taken, and the detector is copied in only when one
  // has been set.
  auto session = CaptureSession::create(environment_);
  std::lock_guard lock(mutex_);
  if (detector_) session->setMetadataDetector(detector_);
  return session;
}

void CameraSystem::setMetadataDetector(CaptureSession::MetadataDetector detector) {
  std::lock_guard lock(mutex_);
  detector_ = std::move(detector);
}

std::shared_ptr<CaptureDevice> CameraSystem::addWebcam(const std::string& devicePath) {
  auto controls = std::make_shared<V4L2Controls>(devicePath);
  auto device = std::make_shared<CaptureDevice>(controls->describe("webcam:" + devicePath), environment_);
  device->setControls(controls);
  // Each call of the factory opens a new V4L2Source on the same path.
  device->setFrameSource([devicePath, authorization = environment_.authorization] {
    return std::make_unique<V4L2Source>(devicePath, authorization);
  });
  devices_.push_back(device);
  return device;
}

}  // namespace Quellora::platform::camera
