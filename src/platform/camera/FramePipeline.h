#pragma once

// From a source picture to the pixels a connection delivers (OpenCV).

#include <opencv2/core.hpp>

namespace Quellora::platform::camera {

struct FrameGeometry {
  cv::Size formatSize;     // the active format's (landscape) size
  double zoom = 1;         // a centre crop, scaled back to the format size
  int rotationDegrees = 0; // clockwise quarter turns
  bool mirrored = false;   // left-right, after the turn
};

// Fits the picture to the format (centre crop to its aspect), zooms, turns and mirrors.
cv::Mat prepareFrame(const cv::Mat& bgr, const FrameGeometry& geometry);

}  // namespace Quellora::platform::camera
