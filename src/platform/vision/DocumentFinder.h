#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

namespace Quellora::platform::vision {

struct FoundDocument {
  // Picture pixels, clockwise from the corner nearest the picture's top left.
  std::array<cv::Point2f, 4> corners;
  double confidence;
};

// The largest convex quadrilateral over 5 % of the picture: edges of each
// colour channel (Canny) at 640 px wide, joined, outer contours, hull,
// polygon approximation; corners refined on the full picture.
class DocumentFinder {
 public:
  static std::optional<FoundDocument> find(const cv::Mat& bgra);
};

}  // namespace Quellora::platform::vision
