#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "platform/vision/TextReader.h"

namespace Quellora::platform::vision {

// Machine-readable-zone lines (30, 36 or 44 fixed-pitch cells, every cell
// inked) read cell by cell: a cell whose glyph is the filler chevron (centred
// on the line's capitals, a little shorter, correlating with a drawn chevron
// at 0.6 or more: OCR-B fillers give 0.70 and up, letters and digits at most
// 0.54) becomes '<'; every other cell takes the character Tesseract placed
// there. Tesseract reads many fillers as K, C or X with stray spaces; the
// matcher never decides letters or digits (its O/0 stays Tesseract's).
class MrzGlyphMatcher {
 public:
  // The line as the matcher reads it, or none when it is no MRZ line or a
  // non-filler cell has no character of Tesseract's (read with symbols).
  static std::optional<ReadLine> refine(const cv::Mat& bgra, const ReadLine& line);
};

}  // namespace Quellora::platform::vision
