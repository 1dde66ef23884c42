#pragma once

// Pulls in OpenCV's core header: only camera sources and tests include it.

#include <opencv2/core.hpp>

#include "platform/camera/Frame.h"
#include "platform/video/VideoPicture.h"

namespace Quellora::platform::camera {

struct FramePixels {
  cv::Mat bgr;  // CV_8UC3
};

// 8-bit grey, BGR or BGRA pixels as a frame (shared, not copied, when already BGR).
Frame makeFrame(const cv::Mat& pixels);
// A decoded video picture as a frame of its own (the picture's bytes are copied).
Frame copyFrame(const video::VideoPicture& picture);
inline const cv::Mat& matOf(const Frame& frame) { return frame.pixels->bgr; }

}  // namespace Quellora::platform::camera
