#pragma once

// Pulls in OpenCV's core header: only the imaging sources include it.

#include <stop_token>

#include <opencv2/core.hpp>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// JPEG 2000 (JP2 file or bare code stream) through OpenJPEG.
class JPEG2000Decoder {
 public:
  // One to four components (grey, grey and alpha, RGB, RGBA) into `bgra`,
  // allocated at the picture's size as 8-bit BGRA, deeper samples scaled; a
  // JP2 palette is not applied. False for damaged or cut-short data, another
  // size, or once `stop` is requested (checked as the code stream is read).
  static bool decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
