#pragma once

#include <string>
#include <vector>

#include "platform/camera/DeviceFormat.h"

namespace Quellora::platform::camera {

// What a device is and can do, as a catalogue (or a probed webcam) states it.
struct DeviceDescription {
  std::string uniqueID;
  DeviceType deviceType = DeviceType::builtInWideAngleCamera;
  Position position = Position::back;
  std::string localizedName;
  std::vector<DeviceFormat> formats;  // never empty
  size_t activeFormat = 0;
  std::vector<FocusMode> focusModes;
  bool focusPointOfInterestSupported = false;
  std::vector<ExposureMode> exposureModes;
  bool exposurePointOfInterestSupported = false;
  double minExposureTargetBias = 0;
  double maxExposureTargetBias = 0;
  std::vector<WhiteBalanceMode> whiteBalanceModes;
  bool hasTorch = false;
  double iso = 100;  // the ISO the device reports until a script changes it
  std::vector<MetadataObjectType> metadataObjectTypes;
  std::vector<SessionPreset> presets;
  bool contentAwareDistortionCorrectionSupported = false;
  // A virtual device: the uniqueIDs of its constituents and its switch-over zoom factors.
  std::vector<std::string> constituentIDs;
  std::vector<double> switchOverVideoZoomFactors;
  // Where its pictures come from (see FrameSources::open); empty: none until one is set.
  std::string source;
};

}  // namespace Quellora::platform::camera
