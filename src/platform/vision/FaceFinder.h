#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace Quellora::platform::vision {

struct FoundFace {
  cv::Rect2f box;  // picture pixels
  double confidence;
};

// Haar cascade (frontal faces, opencv-data) on a grey copy 640 px on its long
// side; boxes whose centre lies in another merge (the one with more
// neighbours stays); confidence 1 - exp(-neighbours / 6).
class FaceFinder {
 public:
  // Throws VisionRequestError when the cascade cannot be loaded.
  static std::vector<FoundFace> find(const cv::Mat& bgra);
};

}  // namespace Quellora::platform::vision
