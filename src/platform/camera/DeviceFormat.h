#pragma once

#include <vector>

#include "platform/camera/CameraTypes.h"

namespace Quellora::platform::camera {

// One capture format of a device: size (sensor-native, landscape), rates, colour spaces, zoom and ISO limits.
struct DeviceFormat {
  int width = 0;
  int height = 0;
  std::vector<FrameRateRange> videoSupportedFrameRateRanges;
  std::vector<ColorSpace> supportedColorSpaces;
  double videoMaxZoomFactor = 1;
  double minISO = 0;
  double maxISO = 0;
  bool isVideoHDRSupported = false;
};

}  // namespace Quellora::platform::camera
