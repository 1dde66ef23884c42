#pragma once

#include <array>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "platform/vision/DocumentFinder.h"

namespace Quellora::platform::vision {

struct FoundBarcode {
  std::string payload;                // the symbol's text, UTF-8
  std::array<cv::Point2f, 4> corners;  // picture pixels
};

// One PDF417 symbol (zxing-cpp). The raw picture fails beyond about 2° of
// skew, so with a document found the symbol is read from the document warped
// upright (long side horizontal), then from that warp with a margin (a quad
// found inside a symbol that fills the picture cuts its start and stop
// patterns off); failing those, from the whole picture, made smaller when
// large. Corners are picture pixels either way.
class BarcodeFinder {
 public:
  static std::optional<FoundBarcode> find(const cv::Mat& bgra, const std::optional<FoundDocument>& document);
};

}  // namespace Quellora::platform::vision
