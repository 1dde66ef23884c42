#include "platform/vision/TextReader.h"

#include <cctype>
#include <memory>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "platform/vision/SerialOpenMP.h"
#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

namespace {

std::unique_ptr<tesseract::TessBaseAPI> startEngine(bool languageCorrection) {
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  std::vector<std::string> names, values;
  if (!languageCorrection) {
    names = {"load_system_dawg", "load_freq_dawg"};
    values = {"0", "0"};
  }
  if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
    throw VisionRequestError("the text engine could not start (tesseract-ocr-eng missing?)");
  }
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  engine->SetVariable("debug_file", "/dev/null");
  return engine;
}

tesseract::TessBaseAPI& engine(bool languageCorrection) {
  thread_local std::unique_ptr<tesseract::TessBaseAPI> engines[2];
  auto& slot = engines[languageCorrection ? 1 : 0];
  if (!slot) slot = startEngine(languageCorrection);
  return *slot;
}

int alphanumerics(const std::string& text) {
  int count = 0;
  for (const unsigned char c : text) count += std::isalnum(c) ? 1 : 0;
  return count;
}

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

cv::Rect boxAt(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
  int left = 0, top = 0, right = 0, bottom = 0;
  it.BoundingBox(level, &left, &top, &right, &bottom);
  return {left, top, right - left, bottom - top};
}

// The line's characters; leaves the iterator on its last one.
std::vector<ReadSymbol> symbolsOfLine(tesseract::ResultIterator& it) {
  std::vector<ReadSymbol> symbols;
  do {
    const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_SYMBOL));
    if (text && *text.get()) {
      symbols.push_back({text.get(), it.Confidence(tesseract::RIL_SYMBOL) / 100.0, boxAt(it, tesseract::RIL_SYMBOL)});
    }
  } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
  return symbols;
}

}  // namespace

std::vector<ReadLine> TextReader::read(const cv::Mat& bgra, bool languageCorrection, bool withSymbols) {
  cv::Mat grey;
  cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
  const SerialOpenMP serial;
  auto& api = engine(languageCorrection);
  api.SetImage(grey.data, grey.cols, grey.rows, 1, int(grey.step));
  std::vector<ReadLine> lines;
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return lines;
  }
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!text) continue;
      const std::string line = trimmed(text.get());
      if (alphanumerics(line) < 2) continue;
      ReadLine read{line, it->Confidence(tesseract::RIL_TEXTLINE) / 100.0, boxAt(*it, tesseract::RIL_TEXTLINE), {}};
      if (withSymbols) read.symbols = symbolsOfLine(*it);
      lines.push_back(std::move(read));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api.Clear();
  return lines;
}

}  // namespace Quellora::platform::vision
