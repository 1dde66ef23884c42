#pragma once

// Pulls in OpenCV's core header: only the imaging sources include it.

#include <optional>
#include <stop_token>

#include <opencv2/core.hpp>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// JPEG through libjpeg-turbo.
class JPEGCodec {
 public:
  // 8-bit BGR or BGRA pixels (alpha dropped) at libjpeg's `quality` 0...100; none after
  // any error, memory running short included.
  static std::optional<Bytes> encode(const cv::Mat& pixels, int quality);
  // A grey, colour or CMYK JPEG into `bgra`, allocated at the picture's size as
  // 8-bit BGRA; false for damaged data, another size or more scans than
  // ImageCodec::maxScans, the reason logged (logRefusal), and once `stop` is
  // requested.
  static bool decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
