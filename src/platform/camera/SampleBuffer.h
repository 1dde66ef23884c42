#pragma once

#include <optional>

#include "platform/camera/PixelBuffer.h"
#include "platform/foundation/Clock.h"

namespace Quellora::platform::camera {

// One delivered frame time: its pixels (none for a gap) and when it was due.
struct SampleBuffer {
  std::optional<PixelBuffer> imageBuffer;
  TimePoint timestamp;
  int64_t frameNumber = 0;  // counted from 0 at each start of the session
};

}  // namespace Quellora::platform::camera
