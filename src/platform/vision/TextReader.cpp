/*
 * Reads text lines with Tesseract. read converts the picture to grey, may enlarge it, and runs
 * this thread's engine for the chosen correction setting. It then walks the results by line, by
 * word and, when asked, by symbol. Each line loses texture runs, its small letters are recast as
 * capitals where the word is otherwise capitals, and it is dropped when it holds fewer than two
 * letters or digits. Boxes are divided by the enlargement scale to return to picture pixels.
 */
#include "platform/vision/TextReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "platform/vision/SerialOpenMP.h"
#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

namespace {

// Without language correction the system and frequency dictionaries are not loaded, so words are
// taken as seen. A failed Init throws, and debug output is sent to /dev/null.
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
  engine->SetVariable("debug_file", "/dev/null");
  return engine;
}

tesseract::TessBaseAPI& engine(bool languageCorrection) {
  // Each thread has two engines: slot 0 without language correction and slot 1 with it. Each is
  // made on first use and kept for the thread's life. If startEngine throws, the slot stays empty
  // and the next call tries again.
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

// Small letters drawn as their capitals, smaller; the engine often reads a
// capital of small print as one of them (and "C" as the cent sign).
constexpr std::string_view kShapeLikeCapitals = "cosvwxz";
constexpr std::string_view kCent = "\xC2\xA2";

bool isShapeLikeCapital(char c) { return kShapeLikeCapitals.find(c) != std::string_view::npos; }

// One word of TextReader::withCapitalsRead.
std::string wordWithCapitalsRead(std::string_view text) {
  // First pass: the word stays as read on any small letter outside kShapeLikeCapitals. It is
  // recast only when it holds at least one capital or digit, so "cos" alone stays "cos".
  bool capitals = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // kCent neither marks a word for recasting nor blocks it; the extra step skips its trailing
    // byte so that byte is not judged as a letter.
    if (text.substr(i, kCent.size()) == kCent) {
      ++i;
    } else if (std::islower(static_cast<unsigned char>(c)) && !isShapeLikeCapital(c)) {
      return std::string(text);
    } else if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
      capitals = true;
    }
  }
  if (!capitals) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kCent.size()) == kCent) {
      // Second pass: kCent becomes "C" and every other byte becomes its capital.
      out += 'C';
      ++i;
    } else {
      out += char(std::toupper(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

}  // namespace

std::string TextReader::withCapitalsRead(const std::string& line) {
  std::string out;
  size_t start = 0;
  while (start < line.size()) {
    // Words are cut at each single space and the spaces are put back as found, so two spaces in a
    // row give an empty word and both survive.
    const size_t end = std::min(line.find(' ', start), line.size());
    out += wordWithCapitalsRead(std::string_view(line).substr(start, end - start));
    if (end < line.size()) out += ' ';
    start = end + 1;
  }
  return out;
}

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The box of the iterator's element, in the pixels of a picture read `scale` times enlarged.
cv::Rect boxAt(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level, double scale) {
  int left = 0, top = 0, right = 0, bottom = 0;
  it.BoundingBox(level, &left, &top, &right, &bottom);
  // Left and top round down and right and bottom round up, so the box still covers the element. At
  // scale 2, left 5 and right 11 give x 2 and width 4.
  const int x = int(std::floor(left / scale)), y = int(std::floor(top / scale));
  return {x, y, int(std::ceil(right / scale)) - x, int(std::ceil(bottom / scale)) - y};
}

// The word's characters; leaves the iterator on its last one.
std::vector<ReadSymbol> symbolsOfWord(tesseract::ResultIterator& it, double scale) {
  std::vector<ReadSymbol> symbols;
  do {
    const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_SYMBOL));
    // Symbols with no text are skipped. Confidences come as 0 to 100 and are stored as 0 to 1.
    if (text && *text.get()) {
      symbols.push_back(
          {text.get(), it.Confidence(tesseract::RIL_SYMBOL) / 100.0, boxAt(it, tesseract::RIL_SYMBOL, scale)});
    }
  } while (!it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
  return symbols;
}

struct Word {
  std::string text;
  double confidence;
  cv::Rect box;
  std::vector<ReadSymbol> symbols;
};

// The line's words; leaves the iterator on the last one.
std::vector<Word> wordsOfLine(tesseract::ResultIterator& it, double scale, bool withSymbols) {
  std::vector<Word> words;
  do {
    const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_WORD));
    Word word{text ? text.get() : "", it.Confidence(tesseract::RIL_WORD) / 100.0, boxAt(it, tesseract::RIL_WORD, scale),
              {}};
    // The symbol walk moves the iterator through this word, so the word's text, confidence and box
    // are taken before it.
    if (withSymbols) word.symbols = symbolsOfWord(it, scale);
    words.push_back(std::move(word));
  } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it.Next(tesseract::RIL_WORD));
  return words;
}

// The layout joins a portrait's edge to the text beside it ("Lee, 15 APR
// 2032"): a run of words set apart by a gap wider than this many times the
// line's usual word height, all of them over twice that height, is picture
// texture.
constexpr double kPartingGap = 1.5;
constexpr double kTextureHeight = 2.0;

double medianHeight(const std::vector<Word>& words) {
  std::vector<int> heights;
  for (const auto& w : words) heights.push_back(w.box.height);
  std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
  // For an even count this is the upper of the two middle heights: 10, 12, 40, 44 give 40.
  return heights[heights.size() / 2];
}

// The words without runs of picture texture.
std::vector<Word> withoutTexture(std::vector<Word> words) {
  const double height = medianHeight(words);
  std::vector<std::vector<Word>> runs;
  for (size_t i = 0; i < words.size(); ++i) {
    // A new run starts at the first word and wherever the gap from the previous word's right edge
    // exceeds 1.5 median heights. With a median of 20, a 35-pixel gap splits the line.
    if (i == 0 || words[i].box.x - words[i - 1].box.br().x > kPartingGap * height) runs.emplace_back();
    runs.back().push_back(std::move(words[i]));
  }
  std::vector<Word> kept;
  for (auto& run : runs) {
    // A run counts as texture only when the line has more than one run and every word in the run
    // is over twice the median height, so a one-run line is always kept.
    const bool texture = runs.size() > 1 && std::all_of(run.begin(), run.end(), [&](const Word& w) {
      return w.box.height > kTextureHeight * height;
    });
    if (!texture) std::move(run.begin(), run.end(), std::back_inserter(kept));
  }
  return kept;
}

ReadLine lineOf(std::vector<Word> run) {
  ReadLine line{"", 0, run.empty() ? cv::Rect() : run.front().box, {}};
  for (auto& w : run) {
    line.text += (line.text.empty() ? "" : " ") + w.text;
    // The line's confidence is the mean of its words' confidences. Its box starts from the first
    // word's box and grows to cover each word.
    line.confidence += w.confidence / double(run.size());
    line.box |= w.box;
    std::move(w.symbols.begin(), w.symbols.end(), std::back_inserter(line.symbols));
  }
  line.text = TextReader::withCapitalsRead(trimmed(line.text));
  return line;
}

// The line at the iterator, without picture texture at its ends (none when it is
// all texture); leaves the iterator on its last word.
std::optional<ReadLine> lineAt(tesseract::ResultIterator& it, double scale, bool withSymbols) {
  // The line's own text, confidence and box are taken first, while the iterator still stands at
  // the line's start.
  const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
  const double confidence = it.Confidence(tesseract::RIL_TEXTLINE) / 100.0;
  const cv::Rect box = boxAt(it, tesseract::RIL_TEXTLINE, scale);
  std::vector<Word> words = wordsOfLine(it, scale, withSymbols);
  const size_t count = words.size();
  words = withoutTexture(std::move(words));
  if (words.empty()) return std::nullopt;
  if (words.size() < count) return lineOf(std::move(words));
  // Nothing taken away: the line as the engine gives it.
  ReadLine line{TextReader::withCapitalsRead(trimmed(text ? text.get() : "")), confidence, box, {}};
  for (auto& w : words) std::move(w.symbols.begin(), w.symbols.end(), std::back_inserter(line.symbols));
  return line;
}

}  // namespace

std::vector<ReadLine> TextReader::read(const cv::Mat& bgra, const TextReadOptions& options) {
  cv::Mat grey;
  cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
  double scale = 1;
  // Only a picture narrower than minimumWidth is enlarged. A 400-pixel-wide picture with
  // minimumWidth 1200 is read at scale 3, and boxAt divides by 3.
  if (grey.cols > 0 && grey.cols < options.minimumWidth) {
    scale = double(options.minimumWidth) / grey.cols;
    cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_CUBIC);
  }
  // Set before the engine runs, so Tesseract's OpenMP regions on this thread use one thread until
  // read returns.
  const SerialOpenMP serial;
  auto& api = engine(options.languageCorrection);
  api.SetPageSegMode(options.layout == TextLayout::singleBlock ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
  api.SetImage(grey.data, grey.cols, grey.rows, 1, int(grey.step));
  std::vector<ReadLine> lines;
  // A failed recognition gives no lines. Clear runs on both returns, so the thread's engine holds
  // no picture into its next read.
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return lines;
  }
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      auto line = lineAt(*it, scale, options.withSymbols);
      if (line && alphanumerics(line->text) >= 2) lines.push_back(std::move(*line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api.Clear();
  return lines;
}

}  // namespace Quellora::platform::vision
