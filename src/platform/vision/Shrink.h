#pragma once

#include <opencv2/core.hpp>

namespace Quellora::platform::vision {

// The picture resized by `scale` (at most 1): halved by area averaging in
// OpenCV's vectorised 2:1 path while it can be, then the last step (under 2:1)
// bilinear. Uneven area steps (3:1, 1.5:1) run a slow generic path: 2-3 ms
// at 1080p against 0.5 ms for this.
cv::Mat shrink(const cv::Mat& picture, double scale);

}  // namespace Quellora::platform::vision
