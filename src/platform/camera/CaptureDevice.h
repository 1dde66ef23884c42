#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/camera/CameraEnvironment.h"
#include "platform/camera/DeviceControls.h"
#include "platform/camera/DeviceDescription.h"
#include "platform/camera/DeviceEvent.h"
#include "platform/camera/DeviceFaults.h"
#include "platform/camera/FrameSource.h"
#include "platform/camera/MetadataObject.h"
#include "platform/foundation/Geometry.h"

namespace Quellora::platform::camera {

// A camera: what it is, its active format and settings. Settings change only
// between lockForConfiguration() and unlockForConfiguration(); every change is
// recorded in events() and handed to the hardware controls, if any.
class CaptureDevice {
 public:
  CaptureDevice(DeviceDescription description, CameraEnvironment environment);

  const std::string& uniqueID() const { return description_.uniqueID; }
  DeviceType deviceType() const { return description_.deviceType; }
  Position position() const { return description_.position; }
  const std::string& localizedName() const { return description_.localizedName; }
  bool isVirtualDevice() const { return !description_.constituentIDs.empty(); }
  std::vector<std::shared_ptr<CaptureDevice>> constituentDevices() const;
  const std::vector<double>& virtualDeviceSwitchOverVideoZoomFactors() const {
    return description_.switchOverVideoZoomFactors;
  }
  const DeviceDescription& description() const { return description_; }
  const CameraEnvironment& environment() const { return environment_; }

  const std::vector<DeviceFormat>& formats() const { return description_.formats; }
  DeviceFormat activeFormat() const;
  void setActiveFormat(size_t index);

  // Throws CameraError when the device cannot be locked (an injected fault).
  void lockForConfiguration();
  void unlockForConfiguration();

  bool isFocusModeSupported(FocusMode mode) const;
  FocusMode focusMode() const;
  void setFocusMode(FocusMode mode);
  bool isFocusPointOfInterestSupported() const { return description_.focusPointOfInterestSupported; }
  CGPoint focusPointOfInterest() const;
  void setFocusPointOfInterest(CGPoint point);

  bool isExposureModeSupported(ExposureMode mode) const;
  ExposureMode exposureMode() const;
  void setExposureMode(ExposureMode mode);
  bool isExposurePointOfInterestSupported() const { return description_.exposurePointOfInterestSupported; }
  CGPoint exposurePointOfInterest() const;
  void setExposurePointOfInterest(CGPoint point);
  double exposureTargetBias() const;
  double minExposureTargetBias() const { return description_.minExposureTargetBias; }
  double maxExposureTargetBias() const { return description_.maxExposureTargetBias; }
  // Clamped to the bias range.
  void setExposureTargetBias(double bias);

  bool isWhiteBalanceModeSupported(WhiteBalanceMode mode) const;
  WhiteBalanceMode whiteBalanceMode() const;
  void setWhiteBalanceMode(WhiteBalanceMode mode);

  // The current ISO: the catalogue's, or what a test scripted (low light).
  double ISO() const;
  void scriptISO(double iso);

  CMTime activeVideoMinFrameDuration() const;
  CMTime activeVideoMaxFrameDuration() const;
  // An invalid time restores the default; a rate outside every range is a misuse.
  void setActiveVideoMinFrameDuration(CMTime duration);
  void setActiveVideoMaxFrameDuration(CMTime duration);
  // The time between delivered frames: the minimum frame duration, else the fastest rate of the first range.
  double frameIntervalSeconds() const;

  ColorSpace activeColorSpace() const;
  void setActiveColorSpace(ColorSpace space);

  double videoZoomFactor() const;
  // 1...videoMaxZoomFactor; outside is a misuse.
  void setVideoZoomFactor(double factor);

  bool automaticallyAdjustsVideoHDREnabled() const;
  void setAutomaticallyAdjustsVideoHDREnabled(bool on);
  bool isVideoHDREnabled() const;
  // Throws CameraError when the manual switch is refused (an injected fault); HDR is then unchanged.
  void setVideoHDREnabled(bool on);

  bool hasTorch() const { return description_.hasTorch; }
  TorchMode torchMode() const;
  void setTorchMode(TorchMode mode);

  std::vector<DeviceEvent> events() const;
  void clearEvents();
  DeviceFaults& faults() { return faults_; }
  UsageMode usageMode() const { return environment_.mode; }

  // Objects the metadata output reports with the given frame (counted from 0 at each start).
  void scriptMetadata(int64_t frameNumber, std::vector<MetadataObject> objects);
  std::vector<MetadataObject> scriptedMetadata(int64_t frameNumber) const;

  void setFrameSource(FrameSourceFactory factory);
  bool hasFrameSource() const;
  // Throws CameraError when there is no source or it cannot be opened.
  std::unique_ptr<FrameSource> openFrameSource() const;

  void setControls(std::shared_ptr<DeviceControls> controls);
  bool zoomsInHardware() const;

  // Set by the session whose input this device is.
  void setInBatch(bool inBatch);
  void setConstituents(std::vector<std::weak_ptr<CaptureDevice>> devices);

 private:
  // Checks the lock (a misuse without it) and records the change.
  void change(std::unique_lock<std::mutex>& lock, const std::string& setting, nlohmann::json value);
  void requireLock(const std::string& setting) const;
  void misuse(const std::string& message) const;
  void unsupported(const std::string& setting, std::string_view value) const;
  double clampedRate(double rate, const std::string& setting) const;
  void setFrameDuration(CMTime& slot, CMTime duration, const std::string& setting);

  const DeviceDescription description_;
  const CameraEnvironment environment_;
  DeviceFaults faults_;

  mutable std::mutex mutex_;
  size_t activeFormat_;
  bool locked_ = false;
  bool inBatch_ = false;
  FocusMode focusMode_;
  CGPoint focusPoint_{0.5, 0.5};
  ExposureMode exposureMode_;
  CGPoint exposurePoint_{0.5, 0.5};
  double exposureBias_ = 0;
  WhiteBalanceMode whiteBalanceMode_;
  double iso_;
  CMTime minFrameDuration_;
  CMTime maxFrameDuration_;
  ColorSpace colorSpace_;
  double zoom_ = 1;
  bool autoHDR_ = true;
  bool hdr_ = false;
  TorchMode torch_ = TorchMode::off;
  std::vector<DeviceEvent> events_;
  std::map<int64_t, std::vector<MetadataObject>> metadataScript_;
  FrameSourceFactory sourceFactory_;
  std::shared_ptr<DeviceControls> controls_;
  std::vector<std::weak_ptr<CaptureDevice>> constituents_;
};

}  // namespace Quellora::platform::camera
