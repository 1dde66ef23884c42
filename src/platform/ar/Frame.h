#pragma once

#include "platform/ar/Simd.h"
#include "platform/camera/PixelBuffer.h"
#include "platform/foundation/Clock.h"

namespace Quellora::platform::ar {

// The camera picture and pose that go with a face-tracking update.
struct Frame {
  TimePoint timestamp;
  // The camera picture as delivered.
  camera::PixelBuffer capturedImage;
  // World space, column-major.
  float4x4 cameraTransform;
};

}  // namespace Quellora::platform::ar
