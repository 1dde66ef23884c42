#pragma once

#include <memory>

namespace Quellora::platform::camera {

// BGR pixels as an OpenCV matrix; see FramePixels.h for code that works on them.
struct FramePixels;

// One sensor-native (landscape) picture from a frame source.
struct Frame {
  std::shared_ptr<const FramePixels> pixels;
  int width = 0;
  int height = 0;
};

}  // namespace Quellora::platform::camera
