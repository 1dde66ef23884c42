/*
 * Models one camera device. Its description fixes the supported formats, modes and ranges, and
 * each setter checks the configuration lock and support before changing state. Every accepted
 * change is appended to an event log, stamped with the lock and batch flags and the clock time.
 * The event is then passed to the device's controls, if any, after the mutex is released. Misuse
 * goes through reportMisuse, so strict mode throws, while lenient mode logs and then either skips
 * or clamps the change. Tests script ISO, metadata, frame sources and faults through separate
 * hooks.
 */
#include "platform/camera/CaptureDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraError.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

namespace {
template <class T>
bool contains(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <class T>
T preferred(const std::vector<T>& supported, T wanted, T fallback) {
  if (contains(supported, wanted)) return wanted;
  return supported.empty() ? fallback : supported.front();
}

nlohmann::json pointJson(CGPoint p) { return {p.x, p.y}; }
nlohmann::json timeJson(CMTime t) { return {t.value, t.timescale}; }
// Slack when testing a rate against a range, so that 29.9995 fps still lies in a range whose top
// is 30.
constexpr double rateTolerance = 1e-3;
}  // namespace

// The description's activeFormat index must name one of its formats, or the at() calls throw
// std::out_of_range. Modes start at their continuous variant when it is supported. The colour
// space starts at the format's first, or sRGB if the format lists none. Auto HDR starts on exactly
// when the format supports video HDR.
CaptureDevice::CaptureDevice(DeviceDescription description, CameraEnvironment environment)
    : description_(std::move(description)),
      environment_(std::move(environment)),
      activeFormat_(description_.activeFormat),
      focusMode_(preferred(description_.focusModes, FocusMode::continuousAutoFocus, FocusMode::locked)),
      exposureMode_(preferred(description_.exposureModes, ExposureMode::continuousAutoExposure, ExposureMode::locked)),
      whiteBalanceMode_(preferred(description_.whiteBalanceModes, WhiteBalanceMode::continuousAutoWhiteBalance,
                                  WhiteBalanceMode::locked)),
      iso_(description_.iso),
      colorSpace_(description_.formats.at(description_.activeFormat).supportedColorSpaces.empty()
                      ? ColorSpace::sRGB
                      : description_.formats.at(description_.activeFormat).supportedColorSpaces.front()),
      autoHDR_(description_.formats.at(description_.activeFormat).isVideoHDRSupported) {}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::constituentDevices() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<CaptureDevice>> devices;
  // Constituents are held weakly, and ones already destroyed are left out of the result.
  for (const auto& weak : constituents_) {
    if (auto device = weak.lock()) devices.push_back(device);
  }
  return devices;
}

void CaptureDevice::setConstituents(std::vector<std::weak_ptr<CaptureDevice>> devices) {
  std::lock_guard lock(mutex_);
  constituents_ = std::move(devices);
}

DeviceFormat CaptureDevice::activeFormat() const {
  std::lock_guard lock(mutex_);
  return description_.formats[activeFormat_];
}

void CaptureDevice::setActiveFormat(size_t index) {
  std::unique_lock lock(mutex_);
  requireLock("activeFormat");
  // An out-of-range index is misuse; in lenient mode the format stays as it was.
  if (index >= description_.formats.size()) {
    misuse("activeFormat " + std::to_string(index) + " is not one of the device's formats");
    return;
  }
  activeFormat_ = index;
  // Frame durations reset to invalid, because the old ones may fall outside the new format's
  // ranges. Zoom is lowered to the new maximum, e.g. 5 becomes 3 when the new format allows 3.
  minFrameDuration_ = maxFrameDuration_ = {};
  zoom_ = std::min(zoom_, description_.formats[index].videoMaxZoomFactor);
  change(lock, "activeFormat", index);
}

void CaptureDevice::lockForConfiguration() {
  // A one-shot fault: the flag is cleared as it is read, so only the next lock attempt fails,
  // before the mutex is taken.
  if (faults_.nextLockFails.exchange(false)) {
    throw CameraError("Cannot lock " + description_.localizedName + " for configuration");
  }
  std::lock_guard lock(mutex_);
  locked_ = true;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

void CaptureDevice::misuse(const std::string& message) const { reportMisuse(environment_.mode, message); }

void CaptureDevice::requireLock(const std::string& setting) const {
  // Callers hold the mutex. In lenient mode this only logs, and the setter goes on to apply the
  // change.
  if (!locked_) misuse(setting + " changed without lockForConfiguration()");
}

void CaptureDevice::unsupported(const std::string& setting, std::string_view value) const {
  misuse(setting + " " + std::string(value) + " is not supported by " + description_.localizedName);
}

void CaptureDevice::change(std::unique_lock<std::mutex>& lock, const std::string& setting, nlohmann::json value) {
  // The event is recorded while the mutex is held, so the log order matches the order of state
  // changes.
  DeviceEvent event{setting, std::move(value), locked_, inBatch_, environment_.clock->now()};
  events_.push_back(event);
  auto controls = controls_;
  // controls_ is copied and the mutex released before apply, so apply runs without the device
  // mutex held. The lock is unlocked when change returns, so callers must not touch state after
  // it.
  lock.unlock();
  if (controls) controls->apply(event);
}

bool CaptureDevice::isFocusModeSupported(FocusMode mode) const { return contains(description_.focusModes, mode); }

FocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focusMode_;
}

void CaptureDevice::setFocusMode(FocusMode mode) {
  std::unique_lock lock(mutex_);
  requireLock("focusMode");
  // An unsupported mode leaves focusMode unchanged and records no event.
  if (!isFocusModeSupported(mode)) return unsupported("focusMode", rawValue(mode));
  focusMode_ = mode;
  change(lock, "focusMode", rawValue(mode));
}

CGPoint CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}

void CaptureDevice::setFocusPointOfInterest(CGPoint point) {
  std::unique_lock lock(mutex_);
  requireLock("focusPointOfInterest");
  if (!description_.focusPointOfInterestSupported) return unsupported("focusPointOfInterest", "");
  focusPoint_ = point;
  change(lock, "focusPointOfInterest", pointJson(point));
}

bool CaptureDevice::isExposureModeSupported(ExposureMode mode) const {
  return contains(description_.exposureModes, mode);
}

ExposureMode CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposureMode_;
}

void CaptureDevice::setExposureMode(ExposureMode mode) {
  std::unique_lock lock(mutex_);
  requireLock("exposureMode");
  if (!isExposureModeSupported(mode)) return unsupported("exposureMode", rawValue(mode));
  exposureMode_ = mode;
  change(lock, "exposureMode", rawValue(mode));
}

CGPoint CaptureDevice::exposurePointOfInterest() const {
  std::lock_guard lock(mutex_);
  return exposurePoint_;
}

void CaptureDevice::setExposurePointOfInterest(CGPoint point) {
  std::unique_lock lock(mutex_);
  requireLock("exposurePointOfInterest");
  if (!description_.exposurePointOfInterestSupported) return unsupported("exposurePointOfInterest", "");
  exposurePoint_ = point;
  change(lock, "exposurePointOfInterest", pointJson(point));
}

double CaptureDevice::exposureTargetBias() const {
  std::lock_guard lock(mutex_);
  return exposureBias_;
}

void CaptureDevice::setExposureTargetBias(double bias) {
  std::unique_lock lock(mutex_);
  requireLock("exposureTargetBias");
  // An out-of-range bias is clamped and logged at info level rather than reported as misuse, so
  // strict mode does not throw here.
  const double clamped = std::clamp(bias, description_.minExposureTargetBias, description_.maxExposureTargetBias);
  if (clamped != bias) cameraLog().log(OSLogType::info, "exposureTargetBias " + std::to_string(bias) + " clamped");
  exposureBias_ = clamped;
  change(lock, "exposureTargetBias", clamped);
}

bool CaptureDevice::isWhiteBalanceModeSupported(WhiteBalanceMode mode) const {
  return contains(description_.whiteBalanceModes, mode);
}

WhiteBalanceMode CaptureDevice::whiteBalanceMode() const {
  std::lock_guard lock(mutex_);
  return whiteBalanceMode_;
}

void CaptureDevice::setWhiteBalanceMode(WhiteBalanceMode mode) {
  std::unique_lock lock(mutex_);
  requireLock("whiteBalanceMode");
  if (!isWhiteBalanceModeSupported(mode)) return unsupported("whiteBalanceMode", rawValue(mode));
  whiteBalanceMode_ = mode;
  change(lock, "whiteBalanceMode", rawValue(mode));
}

double CaptureDevice::ISO() const {
  std::lock_guard lock(mutex_);
  return iso_;
}

// Test hook: sets ISO with no lock check and no event.
void CaptureDevice::scriptISO(double iso) {
  std::lock_guard lock(mutex_);
  iso_ = iso;
}

CMTime CaptureDevice::activeVideoMinFrameDuration() const {
  std::lock_guard lock(mutex_);
  return minFrameDuration_;
}

CMTime CaptureDevice::activeVideoMaxFrameDuration() const {
  std::lock_guard lock(mutex_);
  return maxFrameDuration_;
}

double CaptureDevice::clampedRate(double rate, const std::string& setting) const {
  const auto& ranges = description_.formats[activeFormat_].videoSupportedFrameRateRanges;
  double best = ranges.front().maxFrameRate;
  for (const FrameRateRange& range : ranges) {
    if (rate >= range.minFrameRate - rateTolerance && rate <= range.maxFrameRate + rateTolerance) return rate;
    const double nearest = std::clamp(rate, range.minFrameRate, range.maxFrameRate);
    if (std::abs(nearest - rate) < std::abs(best - rate)) best = nearest;
  }
  // Reached only when no range fits; strict mode throws here before any rate is returned.
  misuse(setting + " of " + std::to_string(rate) + " fps lies outside every supported frame rate range");
  return best;
}

void CaptureDevice::setFrameDuration(CMTime& slot, CMTime duration, const std::string& setting) {
  std::unique_lock lock(mutex_);
  requireLock(setting);
  // Invalid durations (value or timescale not positive) skip the rate check and are stored as they
  // are, which restores the default.
  if (duration.isValid()) {
    const double rate = clampedRate(1.0 / duration.seconds(), setting);
    // The replacement is 1000/(rate*1000) seconds. Example: a request of {1, 120} on a format
    // whose maximum is 30 fps clamps to 30 and becomes {1000, 30000}, one thirtieth of a second.
    if (std::abs(rate - 1.0 / duration.seconds()) > rateTolerance) duration = {1000, static_cast<int32_t>(rate * 1000)};
  }
  slot = duration;
  change(lock, setting, timeJson(duration));
}

void CaptureDevice::setActiveVideoMinFrameDuration(CMTime duration) {
  setFrameDuration(minFrameDuration_, duration, "activeVideoMinFrameDuration");
}

void CaptureDevice::setActiveVideoMaxFrameDuration(CMTime duration) {
  setFrameDuration(maxFrameDuration_, duration, "activeVideoMaxFrameDuration");
}

// The min frame duration paces frames when it is set. Otherwise the first range's maximum rate
// does, e.g. 30 fps gives about 0.033 s.
double CaptureDevice::frameIntervalSeconds() const {
  std::lock_guard lock(mutex_);
  if (minFrameDuration_.isValid()) return minFrameDuration_.seconds();
  return 1.0 / description_.formats[activeFormat_].videoSupportedFrameRateRanges.front().maxFrameRate;
}

ColorSpace CaptureDevice::activeColorSpace() const {
  std::lock_guard lock(mutex_);
  return colorSpace_;
}

void CaptureDevice::setActiveColorSpace(ColorSpace space) {
  std::unique_lock lock(mutex_);
  requireLock("activeColorSpace");
  // Only colour spaces of the current active format are accepted.
  if (!contains(description_.formats[activeFormat_].supportedColorSpaces, space))
    return unsupported("activeColorSpace", rawValue(space));
  colorSpace_ = space;
  change(lock, "activeColorSpace", rawValue(space));
}

double CaptureDevice::videoZoomFactor() const {
  std::lock_guard lock(mutex_);
  return zoom_;
}

void CaptureDevice::setVideoZoomFactor(double factor) {
  std::unique_lock lock(mutex_);
  requireLock("videoZoomFactor");
  const double maximum = description_.formats[activeFormat_].videoMaxZoomFactor;
  // The test is written negated so that NaN also fails it. NaN then becomes 1, and other values
  // clamp into 1...maximum, e.g. 12 with a maximum of 10 becomes 10.
  if (!(factor >= 1 && factor <= maximum)) {
    misuse("videoZoomFactor " + std::to_string(factor) + " outside 1..." + std::to_string(maximum));
    factor = std::isnan(factor) ? 1 : std::clamp(factor, 1.0, maximum);
  }
  zoom_ = factor;
  change(lock, "videoZoomFactor", factor);
}

bool CaptureDevice::automaticallyAdjustsVideoHDREnabled() const {
  std::lock_guard lock(mutex_);
  return autoHDR_;
}

void CaptureDevice::setAutomaticallyAdjustsVideoHDREnabled(bool on) {
  std::unique_lock lock(mutex_);
  requireLock("automaticallyAdjustsVideoHDREnabled");
  autoHDR_ = on;
  change(lock, "automaticallyAdjustsVideoHDREnabled", on);
}

bool CaptureDevice::isVideoHDREnabled() const {
  std::lock_guard lock(mutex_);
  return hdr_;
}

void CaptureDevice::setVideoHDREnabled(bool on) {
  std::unique_lock lock(mutex_);
  requireLock("videoHDREnabled");
  // A refusal throws CameraError in either mode and leaves hdr_ unchanged; the mutex is released
  // as the exception unwinds.
  if (faults_.manualHDRRefused || !description_.formats[activeFormat_].isVideoHDRSupported) {
    cameraLog().log(OSLogType::error, "videoHDREnabled refused by " + description_.localizedName);
    throw CameraError("Setting videoHDREnabled is not allowed on " + description_.localizedName);
  }
  hdr_ = on;
  change(lock, "videoHDREnabled", on);
}

TorchMode CaptureDevice::torchMode() const {
  std::lock_guard lock(mutex_);
  return torch_;
}

void CaptureDevice::setTorchMode(TorchMode mode) {
  std::unique_lock lock(mutex_);
  requireLock("torchMode");
  // Off is accepted even without a torch; the other modes need one.
  if (!description_.hasTorch && mode != TorchMode::off) return unsupported("torchMode", rawValue(mode));
  torch_ = mode;
  change(lock, "torchMode", rawValue(mode));
}

std::vector<DeviceEvent> CaptureDevice::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void CaptureDevice::clearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void CaptureDevice::scriptMetadata(int64_t frameNumber, std::vector<MetadataObject> objects) {
  std::lock_guard lock(mutex_);
  // A later script for the same frame number replaces the earlier list.
  metadataScript_[frameNumber] = std::move(objects);
}

std::vector<MetadataObject> CaptureDevice::scriptedMetadata(int64_t frameNumber) const {
  std::lock_guard lock(mutex_);
  const auto found = metadataScript_.find(frameNumber);
  // Frames without a script get an empty list.
  return found == metadataScript_.end() ? std::vector<MetadataObject>{} : found->second;
}

void CaptureDevice::setFrameSource(FrameSourceFactory factory) {
  std::lock_guard lock(mutex_);
  sourceFactory_ = std::move(factory);
}

bool CaptureDevice::hasFrameSource() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(sourceFactory_);
}

std::unique_ptr<FrameSource> CaptureDevice::openFrameSource() const {
  // The factory is copied under the mutex and called outside it, so opening a source does not hold
  // the device lock.
  FrameSourceFactory factory;
  {
    std::lock_guard lock(mutex_);
    factory = sourceFactory_;
  }
  const auto none = [this] {
    return CameraError(description_.localizedName +
                       " has no frame source (set QUELLORA_CAMERA_SOURCE to a picture, a folder of pictures, a video "
                       "file or v4l2:/dev/videoN)");
  };
  // No factory and a factory that returns null both throw the same CameraError.
  if (!factory) throw none();
  auto source = factory();
  if (!source) throw none();
  return source;
}

void CaptureDevice::setControls(std::shared_ptr<DeviceControls> controls) {
  std::lock_guard lock(mutex_);
  controls_ = std::move(controls);
}

bool CaptureDevice::zoomsInHardware() const {
  std::lock_guard lock(mutex_);
  // Without controls, zoom is not done in hardware.
  return controls_ && controls_->zoomsInHardware();
}

void CaptureDevice::setInBatch(bool inBatch) {
  std::lock_guard lock(mutex_);
  // The flag is copied into each event recorded while it is set.
  inBatch_ = inBatch;
}

}  // namespace Quellora::platform::camera
