#pragma once

// Frame pixels to delivered buffers and back (OpenCV): for camera sources and tests.

#include <opencv2/core.hpp>

#include "platform/camera/PixelBuffer.h"
#include "platform/imaging/Image.h"

namespace Quellora::platform::camera {

// BGR (even width and height) to a buffer of the format; NV12 is BT.601 full range.
PixelBuffer makePixelBuffer(const cv::Mat& bgr, PixelFormat format);
// A buffer back to BGR pixels.
cv::Mat bgrOf(const PixelBuffer& buffer);
// A buffer as a picture (BGRA bitmap, orientation up).
imaging::Image imageOf(const PixelBuffer& buffer);

}  // namespace Quellora::platform::camera
