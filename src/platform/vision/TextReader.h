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

// How the engine cuts the picture into lines: by its own page analysis, or
// as one block of lines (a band of same-sized text, such as an MRZ).
enum class TextLayout { automatic, singleBlock };

struct TextReadOptions {
  bool languageCorrection = true;
  bool withSymbols = false;
  TextLayout layout = TextLayout::automatic;
  // A narrower picture is read enlarged to this width (small print reads
  // better); boxes stay in picture pixels. 0: as it is.
  int minimumWidth = 0;
};

// Tesseract (LSTM, English), one engine per worker thread and
// language-correction setting, made on first use. Lines with fewer than two
// letters or digits (picture texture) are dropped, and so are runs of words
// over twice a line's usual height set apart from its text (a portrait's edge
// the layout joined to the line beside it).
class TextReader {
 public:
  // Throws VisionRequestError when the engine cannot start.
  static std::vector<ReadLine> read(const cv::Mat& bgra, const TextReadOptions& options);
  // In a word of capitals or digits, small letters shaped like their capitals
  // (c o s v w x z) and the cent sign are capitals the engine read small
  // ("Iss" -> "ISS", "L898902c3" -> "L898902C3"); words with other small
  // letters ("Code") stay as read.
  static std::string withCapitalsRead(const std::string& line);
};

}  // namespace Quellora::platform::vision
