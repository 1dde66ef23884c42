// The device-class branches of the camera engine's session set-up.
#include <algorithm>
#include <exception>

#include "capture/CameraCaptureManager.h"
#include "capture/NumberText.h"
#include "capture/UIDevice.h"
#include "platform/Services.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/Connection.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/PhotoOutput.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/LogManager.h"

namespace Quellora {

using namespace platform::camera;
using platform::DeviceOrientation;
using platform::Services;
using namespace std::chrono_literals;

namespace {
constexpr const char* source = "CameraCaptureManager";

void debug(const std::string& message) { logDebug(message, source); }
void warning(const std::string& message) { logWarning(message, source); }
void error(const std::string& message) { logError(message, source); }

// Locks the device, or logs `failure` + the error and returns false.
bool lock(CaptureDevice& device, const std::string& failure) {
  // A true result leaves the device locked, so each caller must reach unlockForConfiguration on
  // its success path; on false nothing is held. The failure prefix is joined straight to the
  // exception text.
  try {
    device.lockForConfiguration();
    return true;
  } catch (const std::exception& e) {
    error(failure + e.what());
    return false;
  }
}

bool biasInRange(const CaptureDevice& device, float bias) {
  // Both bounds are inclusive and converted to float before comparing. With a device range of -2
  // to 2, a bias of 2.0 passes and 2.1 does not.
  return float(device.minExposureTargetBias()) <= bias && float(device.maxExposureTargetBias()) >= bias;
}

// An input for the device, or none (logged).
std::shared_ptr<DeviceInput> makeInput(const std::shared_ptr<CaptureDevice>& device) {
  try {
    return DeviceInput::create(device);
  } catch (const std::exception& e) {
    error(std::string("Failed to create device input: ") + e.what());
    return nullptr;
  }
}

// 1/rate s with the rate truncated to whole frames per second, when a range of
// the active format supports that rate.
std::optional<CMTime> supportedDuration(const CaptureDevice& device, double rate) {
  // Truncation, not rounding: 29.97 becomes 29 and yields 1/29 s. Any rate below 1 becomes 0,
  // fails the timescale >= 1 test in every range and ends in the warning.
  const auto timescale = int32_t(rate);
  // The first range of the active format that contains the truncated rate decides. An empty range
  // list goes straight to the warning and nullopt.
  for (const auto& range : device.activeFormat().videoSupportedFrameRateRanges)
    if (timescale >= 1 && range.minFrameRate <= timescale && timescale <= range.maxFrameRate)
      return CMTime{1, timescale};
  warning("Skipped frame duration 1/" + std::to_string(timescale) + " s: no frame-rate range of the format supports it");
  return std::nullopt;
}

// Minimum duration caps the fastest rate and maximum duration caps the slowest, so callers pass
// the upper rate here and the lower one to setMaxFrameDuration. An unsupported rate leaves the
// device's current value in place; callers hold the configuration lock around both.
void setMinFrameDuration(CaptureDevice& device, double rate) {
  if (auto duration = supportedDuration(device, rate)) device.setActiveVideoMinFrameDuration(*duration);
}

void setMaxFrameDuration(CaptureDevice& device, double rate) {
  if (auto duration = supportedDuration(device, rate)) device.setActiveVideoMaxFrameDuration(*duration);
}

// The zoom floor, then the device's own range.
double deviceZoom(const CaptureDevice& device, double floor, double zoom) {
  // The upper bound is at least 1, so std::clamp always gets lo <= hi. Example: floor 1.5, zoom
  // 1.2 and maximum 4 give 1.5; zoom 6 gives 4; a format maximum of 0.5 forces 1.
  const double deviceMax = std::max(1.0, device.activeFormat().videoMaxZoomFactor);
  return std::clamp(std::max(floor, zoom), 1.0, deviceMax);
}

VideoOrientation legacyOrientation(DeviceOrientation orientation) {
  // Device and video landscape names are crossed: device landscapeLeft maps to video
  // landscapeRight and the reverse. Portrait and any value not listed fall to portrait.
  switch (orientation) {
    case DeviceOrientation::portraitUpsideDown: return VideoOrientation::portraitUpsideDown;
    case DeviceOrientation::landscapeLeft: return VideoOrientation::landscapeRight;
    case DeviceOrientation::landscapeRight: return VideoOrientation::landscapeLeft;
    default: return VideoOrientation::portrait;
  }
}

std::string describe(const std::vector<double>& values) {
  std::string text = "[";
  // Each element goes through numberText, and every element but the first gets a ", " prefix, so
  // an empty list yields "[]".
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + numberText(values[i]);
  return text + "]";
}
}  // namespace

std::shared_ptr<CaptureDevice> CameraCaptureManager::findBestAvailableDevice(
    const std::vector<DeviceType>& deviceTypes) const {
  // One discovery is made for the configured camera position, and its device list is scanned once
  // per wanted type.
  const DiscoverySession discovery(*Services::current().camera(), deviceTypes, cameraPosition_);
  // Priority follows the order of deviceTypes, not the discovery order: with wanted {dual, wide}
  // and discovered {wide, dual}, the dual camera is returned. No match, or an empty list, gives
  // nullptr.
  for (const auto type : deviceTypes)
    for (const auto& device : discovery.devices())
      if (device->deviceType() == type) return device;
  return nullptr;
}

// --- Older phones ---

void CameraCaptureManager::setupOlderDeviceConfiguration(DeviceType deviceType, double zoomLevel) {
  // Tries the dual camera first, then the requested type, then wide angle.
  auto device = findBestAvailableDevice({DeviceType::builtInDualCamera, deviceType, DeviceType::builtInWideAngleCamera});
  if (device) {
    debug("Using enhanced device discovery for older device: " + device->localizedName());
  } else {
    // The fallback asks only for the requested type at the same position.
    device = Services::current().camera()->defaultDevice(deviceType, cameraPosition_);
    debug("Using fallback device selection for older device");
  }
  if (!device) {
    error("Failed to find camera device for older device configuration");
    return;
  }
  // When no input can be made, the method returns before any output is configured.
  const auto input = makeInput(device);
  if (!input) return;
  // If the session refuses the input, all device tuning is skipped, but the outputs below are
  // still added.
  if (captureSession_->canAddInput(input)) {
    captureSession_->addInput(input);
    debug("Using camera for older device: " + device->localizedName());
    if (!lock(*device, "Failed to create device input: ")) return;
    // tuneOlderDevice runs with the device locked and releases the lock itself.
    tuneOlderDevice(device, zoomLevel);
  }
  configureVideoOutputForOlderDevices();
}

// With the device locked: preset, focus, frame rate, exposure, colour, zoom; unlocks it.
void CameraCaptureManager::tuneOlderDevice(const std::shared_ptr<CaptureDevice>& device, double zoomLevel) {
  // Presets are tried from inputPriority down to high. Medium is set without a canSet check as the
  // last resort.
  if (captureSession_->canSetSessionPreset(SessionPreset::inputPriority)) {
    captureSession_->setSessionPreset(SessionPreset::inputPriority);
    debug("Using inputPriority preset for maximum brightness control");
  } else if (captureSession_->canSetSessionPreset(SessionPreset::photo)) {
    captureSession_->setSessionPreset(SessionPreset::photo);
    debug("Using photo preset for optimal sensor performance");
  } else if (captureSession_->canSetSessionPreset(SessionPreset::high)) {
    captureSession_->setSessionPreset(SessionPreset::high);
    debug("Using high resolution fallback");
  } else {
    captureSession_->setSessionPreset(SessionPreset::medium);
    debug("Using medium resolution fallback");
  }
  if (device->isFocusModeSupported(FocusMode::continuousAutoFocus)) {
    // The point of interest is the frame centre in normalised coordinates. Continuous focus runs
    // until scheduleFocusLock freezes it three seconds later.
    if (device->isFocusPointOfInterestSupported()) device->setFocusPointOfInterest({0.5, 0.5});
    device->setFocusMode(FocusMode::continuousAutoFocus);
    scheduleFocusLock(device);
  }
  applyOlderFrameRate(*device);
  if (device->isExposureModeSupported(ExposureMode::continuousAutoExposure)) {
    if (device->isExposurePointOfInterestSupported()) device->setExposurePointOfInterest({0.5, 0.5});
    device->setExposureMode(ExposureMode::continuousAutoExposure);
    // A current bias below -0.2 gets the stronger 0.5, otherwise 0.3: a device at -0.5 gets 0.5
    // and one at 0 gets 0.3. A value outside the device range leaves the bias as it is.
    const float bias = float(device->exposureTargetBias()) < -0.2f ? 0.5f : 0.3f;
    if (biasInRange(*device, bias)) {
      device->setExposureTargetBias(bias);
      debug("Applied BRIGHT exposure compensation for older device: " + numberText(bias));
    }
  }
  // The colour space is only touched when continuous white balance is available. sRGB is preferred
  // and P3 is the fallback; with neither, the space is left unchanged.
  if (device->isWhiteBalanceModeSupported(WhiteBalanceMode::continuousAutoWhiteBalance)) {
    device->setWhiteBalanceMode(WhiteBalanceMode::continuousAutoWhiteBalance);
    const auto spaces = device->activeFormat().supportedColorSpaces;
    const auto supports = [&](ColorSpace space) { return std::find(spaces.begin(), spaces.end(), space) != spaces.end(); };
    if (supports(ColorSpace::sRGB)) {
      device->setActiveColorSpace(ColorSpace::sRGB);
      debug("Set sRGB color space for optimal OCR on older device");
    } else if (supports(ColorSpace::P3_D65)) {
      device->setActiveColorSpace(ColorSpace::P3_D65);
      debug("Set P3 color space as fallback for older device");
    }
  }
  const double maxZoom = device->activeFormat().videoMaxZoomFactor;
  const double floor = minimumZoomLevel_;
  // The request is capped at the format maximum, then raised to the minimum zoom and clamped to
  // 1..max. Requested 3, maximum 2 and minimum 1.5 give 2; requested 1 with minimum 1.5 gives 1.5.
  const double zoom = deviceZoom(*device, floor, std::min(zoomLevel, maxZoom));
  device->setVideoZoomFactor(zoom);
  debug("Set zoom factor: " + numberText(zoom) + " (minimum: " + numberText(floor) + ", requested: " +
        numberText(zoomLevel) + ", max: " + numberText(maxZoom) + ")");
  device->unlockForConfiguration();
  // The delayed step locks the device again on its own, one second later on the main queue.
  scheduleBrightnessStep(device);
}

// 15-30 fps within the first range; a range that lies outside 15-30 keeps its own bounds.
void CameraCaptureManager::applyOlderFrameRate(CaptureDevice& device) {
  // Only the first frame-rate range is considered. A range of 1-60 gives 15-30 fps. A range of
  // 60-120 makes lower 60 exceed upper 30, so the range's own 60-120 is used.
  const auto ranges = device.activeFormat().videoSupportedFrameRateRanges;
  if (ranges.empty()) return;
  double lower = std::max(15.0, ranges.front().minFrameRate);
  double upper = std::min(30.0, ranges.front().maxFrameRate);
  if (lower > upper) {
    lower = ranges.front().minFrameRate;
    upper = ranges.front().maxFrameRate;
  }
  // The upper rate sets the shortest frame duration and the lower rate the longest. Each is
  // dropped on its own if no range supports it, while the log line still reports both.
  setMinFrameDuration(device, upper);
  setMaxFrameDuration(device, lower);
  debug("Set frame rate range: " + numberText(lower) + "-" + numberText(upper) + " fps for better low-light");
}

void CameraCaptureManager::scheduleFocusLock(std::shared_ptr<CaptureDevice> device) {
  // Only the device is captured, which keeps it alive until the block runs three seconds later on
  // the main queue. Focus is locked only if supported, and the lock is released either way.
  mainQueue()->asyncAfter(std::chrono::duration_cast<platform::Duration>(3.0s), [device] {
    if (!lock(*device, "Error locking focus: ")) return;
    if (device->isFocusModeSupported(FocusMode::locked)) {
      device->setFocusMode(FocusMode::locked);
      debug("Focus locked for stable document capture");
    }
    device->unlockForConfiguration();
  });
}

void CameraCaptureManager::scheduleBrightnessStep(std::shared_ptr<CaptureDevice> device) {
  // shared_from_this requires the manager to be owned by a std::shared_ptr. The strong copy keeps
  // it alive until the step runs.
  auto self = shared_from_this();
  mainQueue()->asyncAfter(std::chrono::duration_cast<platform::Duration>(1.0s), [self, device] {
    // In normal light the device gets a mild 0.2 bias if in range. In low light it tries 0.6, then
    // 0.4, and otherwise keeps the bias.
    if (!self->isLowLightCondition()) {
      if (!lock(*device, "Error applying brightness boost: ")) return;
      if (biasInRange(*device, 0.2f)) {
        device->setExposureTargetBias(0.2f);
        debug("Applied default brightness boost for older device in normal lighting");
      }
      device->unlockForConfiguration();
      return;
    }
    if (!lock(*device, "Error adjusting for low-light: ")) return;
    if (biasInRange(*device, 0.6f)) {
      device->setExposureTargetBias(0.6f);
      debug("Applied MAXIMUM brightness for low-light on older device");
    } else if (biasInRange(*device, 0.4f)) {
      device->setExposureTargetBias(0.4f);
      debug("Applied HIGH brightness for low-light on older device");
    }
    const auto ranges = device->activeFormat().videoSupportedFrameRateRanges;
    if (!ranges.empty()) {
      // The slowest rate is at least 10 fps: a first range starting at 3 fps gives 10 (frames up
      // to 1/10 s, when some range covers 10), and one starting at 15 gives 15.
      const double rate = std::max(10.0, ranges.front().minFrameRate);
      setMaxFrameDuration(*device, rate);
      debug("Set slower frame rate (" + numberText(rate) + " fps) for better light gathering");
    }
    device->unlockForConfiguration();
    debug("Applied MAXIMUM brightness optimizations for older device");
  });
}

void CameraCaptureManager::configureVideoOutputForOlderDevices() {
  // The delegate is held weakly, so the output does not keep the manager alive. Frames arrive on
  // videoDataOutputQueue_.
  videoDataOutput_->setSampleBufferDelegate(weak_from_this(), videoDataOutputQueue_);
  if (captureSession_->canAddOutput(videoDataOutput_)) {
    captureSession_->addOutput(videoDataOutput_);
    // The connection is only configured when the output was added in this call.
    if (auto connection = videoDataOutput_->connection()) {
      configureConnection(*connection);
      debug("Using enhanced stabilization for better OCR clarity");
    }
  }
  // Stored in the atomic for the older path, separate from frameInterval_, which the newer path
  // sets.
  olderDeviceFrameInterval_ = calculateOptimalFrameInterval();
  debug("Set adaptive frame processing interval: " + std::to_string(olderDeviceFrameInterval_.load()));
  // No photo output is added on this path. Metadata detection is configured only if the session
  // accepts its output.
  if (captureSession_->canAddOutput(metadataOutput_)) {
    captureSession_->addOutput(metadataOutput_);
    configureMetadataOutput();
  }
}

// --- Newer phones ---

void CameraCaptureManager::setupNewerDeviceConfiguration(DeviceType deviceType, double zoomLevel) {
  // Tries the triple camera first, then dual, then the requested type. Outputs are configured
  // whichever branch ran, even when no input was added.
  if (auto device = findBestAvailableDevice({DeviceType::builtInTripleCamera, DeviceType::builtInDualCamera, deviceType}))
    configureDeviceInput(device, zoomLevel);
  else
    fallbackToDefaultDevice(deviceType, zoomLevel);
  configureOutputs();
}

void CameraCaptureManager::fallbackToDefaultDevice(DeviceType deviceType, double zoomLevel) {
  debug("No virtual cameras available, falling back to standard camera");
  // Only the requested type at the configured position is tried.
  auto device = Services::current().camera()->defaultDevice(deviceType, cameraPosition_);
  if (!device) {
    error("Failed to create standard camera input");
    return;
  }
  configureDeviceInput(device, zoomLevel);
}

void CameraCaptureManager::configureDeviceInput(const std::shared_ptr<CaptureDevice>& device, double zoomLevel) {
  const auto input = makeInput(device);
  // A failed or refused input returns without tuning the device or scheduling the low-light step.
  if (!input) return;
  if (!captureSession_->canAddInput(input)) return;
  captureSession_->addInput(input);
  debug("Using camera type: " + std::string(rawValue(device->deviceType())));
  // A virtual device ignores zoomLevel; configureDeviceForDynamicOperation takes its zoom from
  // minimumZoomLevel_ alone.
  if (device->isVirtualDevice())
    configureDeviceForDynamicOperation(*device);
  else
    configureDevice(*device, zoomLevel);
  scheduleNewerLowLightStep(device);
}

void CameraCaptureManager::configureDevice(CaptureDevice& device, double zoomLevel) {
  if (!lock(device, "Error configuring device: ")) return;
  if (device.isFocusModeSupported(FocusMode::continuousAutoFocus)) device.setFocusMode(FocusMode::continuousAutoFocus);
  if (device.isExposureModeSupported(ExposureMode::continuousAutoExposure))
    device.setExposureMode(ExposureMode::continuousAutoExposure);
  if (device.isWhiteBalanceModeSupported(WhiteBalanceMode::continuousAutoWhiteBalance))
    device.setWhiteBalanceMode(WhiteBalanceMode::continuousAutoWhiteBalance);
  // The atomic is read once. With a minimum of 2, a request of 1.2 and a format maximum of 5, the
  // zoom becomes 2.
  const double floor = std::max(1.0, minimumZoomLevel_.load());
  device.setVideoZoomFactor(deviceZoom(device, floor, std::min(zoomLevel, device.activeFormat().videoMaxZoomFactor)));
  device.unlockForConfiguration();
}

void CameraCaptureManager::configureDeviceForDynamicOperation(CaptureDevice& device) {
  if (!lock(device, "Error configuring virtual device: ")) return;
  const auto constituents = device.constituentDevices();
  debug("Setting up virtual camera with " + std::to_string(constituents.size()) + " constituent devices");
  for (size_t i = 0; i < constituents.size(); ++i)
    debug("Constituent device " + std::to_string(i) + ": " + constituents[i]->localizedName());
  // Requesting 1 makes the result the minimum zoom clamped to the device range: a minimum of 2 on
  // a device reaching 6 gives 2, and a minimum of 0.5 gives 1.
  const double target = deviceZoom(device, std::max(1.0, minimumZoomLevel_.load()), 1.0);
  const auto& switchOver = device.virtualDeviceSwitchOverVideoZoomFactors();
  // The zoom only changes on devices that report switch-over factors, and only when it differs
  // from the target.
  if (!switchOver.empty()) {
    debug("Virtual camera supports zoom factors: " + describe(switchOver));
    if (device.videoZoomFactor() != target) device.setVideoZoomFactor(target);
  }
  // HDR is switched on only when the device adjusts it automatically and it is still off. A
  // refusal reported as CameraError is logged, and the device is still unlocked below.
  if (device.automaticallyAdjustsVideoHDREnabled() && !device.isVideoHDREnabled()) {
    try {
      device.setVideoHDREnabled(true);
      debug("Enabled HDR for virtual camera");
    } catch (const CameraError& e) {
      warning(std::string("HDR switch refused, HDR left unchanged: ") + e.what());
    }
  }
  device.unlockForConfiguration();
}

void CameraCaptureManager::scheduleNewerLowLightStep(std::shared_ptr<CaptureDevice> device) {
  auto self = shared_from_this();
  mainQueue()->asyncAfter(std::chrono::duration_cast<platform::Duration>(1.0s), [self, device] {
    // Unlike the older path, nothing is done in normal light. In low light the device gets a 0.3
    // bias when its range allows it.
    if (!self->enhancedLowLightDetection()) return;
    if (!lock(*device, "Error adjusting for low-light: ")) return;
    if (biasInRange(*device, 0.3f)) {
      device->setExposureTargetBias(0.3f);
      debug("Applied positive exposure for low-light on newer device");
    }
    device->unlockForConfiguration();
  });
}

void CameraCaptureManager::configureOutputs() {
  videoDataOutput_->setSampleBufferDelegate(weak_from_this(), videoDataOutputQueue_);
  if (captureSession_->canAddOutput(videoDataOutput_)) captureSession_->addOutput(videoDataOutput_);
  // Unlike the older path, the connection is looked up and configured even when the output was not
  // added here.
  if (auto connection = videoDataOutput_->connection()) {
    configureConnection(*connection);
    debug("Using cinematic stabilization for better OCR clarity");
    // The session's input device is held at exactly 30 fps by setting both durations to 1/30 s. If
    // no range covers 30, each setter warns and leaves its value.
    if (auto device = captureSession_->inputDevice()) {
      if (lock(*device, "Error locking configuration for frame rate: ")) {
        setMinFrameDuration(*device, 30);
        setMaxFrameDuration(*device, 30);
        device->unlockForConfiguration();
      }
    }
  }
  frameInterval_ = calculateOptimalFrameInterval();
  debug("Set adaptive frame processing interval: " + std::to_string(frameInterval_.load()));
  // The photo output is added only on this path.
  if (captureSession_->canAddOutput(photoOutput_)) captureSession_->addOutput(photoOutput_);
  if (captureSession_->canAddOutput(metadataOutput_)) {
    captureSession_->addOutput(metadataOutput_);
    configureMetadataOutput();
  }
}

// --- Both ---

void CameraCaptureManager::configureConnection(Connection& connection) const {
  configureVideoOrientation(connection);
  // Only the front camera is mirrored.
  connection.setVideoMirrored(cameraPosition_ == Position::front);
  connection.setPreferredVideoStabilizationMode(VideoStabilizationMode::cinematic);
}

void CameraCaptureManager::configureVideoOrientation(Connection& connection) const {
  const auto orientation = Services::current().deviceOrientation()->orientation();
  const bool turned = orientation == DeviceOrientation::portraitUpsideDown ||
                      orientation == DeviceOrientation::landscapeLeft ||
                      orientation == DeviceOrientation::landscapeRight;
  // The rotation-angle call is used only for upright orientations where angle 0 is supported.
  // Turned orientations, or no angle-0 support, go through the setVideoOrientation mapping.
  if (!turned && connection.isVideoRotationAngleSupported(0))
    connection.setVideoRotationAngle(0);
  else
    connection.setVideoOrientation(legacyOrientation(orientation));
}

void CameraCaptureManager::configureMetadataOutput() {
  // Metadata callbacks go to a weak delegate on the main queue.
  metadataOutput_->setMetadataObjectsDelegate(weak_from_this(), mainQueue());
  const auto available = metadataOutput_->availableMetadataObjectTypes();
  std::vector<MetadataObjectType> desired;
  // A document whose desired list is empty, as the base Document's is, also ends in the
  // empty-types warning below.
  if (const auto document = activeDocument()) {
    desired = document->desiredMetadataObjectTypes();
    debug("Getting desired metadata types from active document (" + document->documentType() +
          "): " + describe(desired));
  } else {
    warning("Active document does not conform to MetadataDetectable or is nil. Falling back to default types.");
    desired = {MetadataObjectType::pdf417, MetadataObjectType::face};
  }
  std::vector<MetadataObjectType> types;
  // Keeps the desired order and drops what the device cannot detect: desired {pdf417, face} with
  // only face available gives {face}.
  for (const auto type : desired)
    if (std::find(available.begin(), available.end(), type) != available.end()) types.push_back(type);
  if (!types.empty()) {
    metadataOutput_->setMetadataObjectTypes(types);
    debug("Configured metadata output with types: " + describe(types));
  } else {
    warning("No supported metadata types available for this device based on document requirements or defaults.");
    // The empty list is set explicitly, so types from an earlier configuration do not stay active.
    metadataOutput_->setMetadataObjectTypes({});
  }
}

}  // namespace Quellora
