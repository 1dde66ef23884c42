#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace Quellora::platform::vision {

// One character as read, with its box.
struct ReadSymbol {
  std::string text;
  double confidence;  // 0...1
  cv::Rect box;       // picture pixels
};

struct ReadLine {
  std::string text;
  double confidence;  // 0...1
  cv::Rect box;       // picture pixels
  std::vector<ReadSymbol> symbols;  // when asked for
};

// Tesseract (LSTM, English, automatic page segmentation), one engine per
// worker thread and language-correction setting, made on first use. Lines with
// fewer than two letters or digits (picture texture) are dropped.
class TextReader {
 public:
  // Throws VisionRequestError when the engine cannot start.
  static std::vector<ReadLine> read(const cv::Mat& bgra, bool languageCorrection, bool withSymbols = false);
};

}  // namespace Quellora::platform::vision
