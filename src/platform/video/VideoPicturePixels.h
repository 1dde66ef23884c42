#pragma once

// Pulls in OpenCV's core header: only the kit's video users include it.

#include <opencv2/core.hpp>

#include "platform/video/VideoPicture.h"

namespace Quellora::platform::video {

// The picture's bytes as a matrix that does not own them (valid as long as they are).
inline cv::Mat borrowedMat(const VideoPicture& picture) {
  return cv::Mat(picture.height, picture.width, CV_8UC(picture.channels), const_cast<uint8_t*>(picture.data),
                 picture.stride);
}

}  // namespace Quellora::platform::video
