#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/TextReader.h"

namespace Quellora::platform::vision {

// The machine-readable zone of a page read a second time on its own, as one
// block of same-sized lines at the picture's own scale: the page's automatic
// layout breaks MRZ lines at stray blanks and reads their fillers worse, and
// enlarging the band blurs them.
class MrzBand {
 public:
  // 28 or more characters besides blanks, nearly all of them A-Z, 0-9 or
  // '<', with a filler among them or all of them, unbroken.
  static bool looksLikeMrz(const std::string& text);
  // `lines`, read from `bgra`, with their MRZ-like lines replaced by the band
  // around them read again; as they are when there is none or the band gives
  // no line.
  static std::vector<ReadLine> reread(const cv::Mat& bgra, std::vector<ReadLine> lines, TextReadOptions options);
};

}  // namespace Quellora::platform::vision
