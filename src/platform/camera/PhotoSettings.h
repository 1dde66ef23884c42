#pragma once

#include <cstdint>

#include "platform/camera/CameraTypes.h"

namespace Quellora::platform::camera {

// What a still capture asked for; recorded by the photo output.
struct PhotoSettings {
  int32_t maxPhotoWidth = 0;
  int32_t maxPhotoHeight = 0;
  FlashMode flashMode = FlashMode::off;
  bool autoContentAwareDistortionCorrectionEnabled = false;
  bool autoStillImageStabilizationEnabled = false;
  bool operator==(const PhotoSettings&) const = default;
};

}  // namespace Quellora::platform::camera
