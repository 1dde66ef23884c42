#pragma once

// Pulls in OpenCV's core header: only the imaging sources include it.

#include <optional>
#include <stop_token>

#include <opencv2/core.hpp>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// PNG through libpng.
class PNGCodec {
 public:
  // 8-bit BGRA pixels as an 8-bit RGBA PNG.
  static std::optional<Bytes> encode(const cv::Mat& bgra);
  // Any PNG into `bgra`, allocated at the picture's size as 8-bit BGRA (16-bit
  // samples scaled, palettes and grey expanded, opaque without alpha); false for
  // damaged data or another size, the reason logged (logRefusal), and once
  // `stop` is requested. Only the image's own chunks are read (no text,
  // profile or other metadata), and its data only a little past the last row.
  static bool decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
