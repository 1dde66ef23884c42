/*
 * Reads a document photo's text. ocrDocument cuts the document out with extractDocument, passes a
 * grey, level-stretched copy from prepareImageForOCR to extractTextWithConfidence, and packs the
 * colour document, the lines and their mean confidence into a ReadDocument. prepareImageForOCR
 * finds the page's ink and paper levels from a 256-bin histogram of the grey copy and maps them to
 * black and white in one colour-controls pass. Both text readers render the picture to a bitmap
 * and call the current vision backend's recognizeText; they differ in the option passed and in
 * what they log on failure.
 */
#include "capture/DocumentReader.h"

#include <array>

#include <opencv2/core.hpp>

#include "capture/DocumentExtraction.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/CurrentVision.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "DocumentReader";
using platform::imaging::FilterImage;
using platform::imaging::Image;
namespace Filters = platform::imaging::ImageFilters;

// Needs both a non-zero extent and a non-empty backing matrix. The readers and the preparation
// treat anything less as having nothing to render.
bool hasPixels(const FilterImage& image) {
  return image.extent().size.width >= 1 && image.extent().size.height >= 1 && !platform::imaging::matOf(image).empty();
}

// Darkest share of a page taken for its ink, and the share of it at or below its paper.
constexpr double kInkShare = 0.003;
constexpr double kPaperShare = 0.5;
// Levels closer together than this show no print worth stretching (0...1).
constexpr double kLeastSpread = 16.0 / 255;

struct Levels {
  double ink = 0, paper = 1;  // 0...1
};

// The levels of the ink and of the paper of a grey page.
Levels levelsOf(const FilterImage& grey) {
  cv::Mat channel;
  // Only the first channel is counted, each sample read as one 8-bit level, so the page must
  // already be grey.
  cv::extractChannel(platform::imaging::matOf(grey), channel, 0);
  std::array<double, 256> counts{};
  for (int y = 0; y < channel.rows; ++y) {
    for (const uint8_t* p = channel.ptr(y); p != channel.ptr(y) + channel.cols; ++p) counts[*p] += 1;
  }
  // Returns the first level at which the running count reaches `share` of all pixels. Example: on
  // a 1000 x 1000 page, kInkShare stops at the 3000th darkest pixel; if its level is 40, the ink
  // is 40/255 ≈ 0.157.
  const auto levelBelow = [&](double share) {
    double seen = 0;
    for (size_t level = 0; level < counts.size(); ++level) {
      seen += counts[level];
      if (seen >= share * double(channel.total())) return double(level) / 255;
    }
    // The shares used here are at most 1, so the loop returns by level 255 at the latest.
    return 1.0;
  };
  return {levelBelow(kInkShare), levelBelow(kPaperShare)};
}

}  // namespace

DocumentReader::DocumentReader(Image uiImage, platform::imaging::Orientation exitOrientation)
    : uiImage_(std::move(uiImage)), exitOrientation_(exitOrientation) {}

// Works from the stored photo on every call; exitOrientation_ plays no part in it.
std::optional<ReadDocument> DocumentReader::ocrDocument() const {
  const auto document = extractDocument(uiImage_);
  if (!document) {
    logError("Could not correct or prepare image for OCR", kSource);
    return std::nullopt;
  }
  // A document without pixels goes on unprepared; reading it logs that it cannot be rendered.
  const auto lines = extractTextWithConfidence(hasPixels(*document) ? prepareImageForOCR(*document) : *document);
  // The document is stored in colour as extracted, because the grey copy is only for recognition.
  // averageConfidence stays absent unless lines were read.
  ReadDocument read{Image(*document), {}, std::nullopt};
  float sum = 0;
  for (const auto& line : lines) {
    read.extractedText.push_back(line.text);
    sum += line.confidence;
  }
  // Example: confidences 0.9 and 0.7 give a mean of 0.8.
  if (!lines.empty()) read.averageConfidence = sum / float(lines.size());
  return read;
}

FilterImage DocumentReader::prepareImageForOCR(const FilterImage& inputImage) {
  // Saturation 0, brightness 0 and contrast 1 only remove the colour.
  const FilterImage grey = Filters::colorControls(inputImage, 0.0, 0.0, 1.0);
  if (!hasPixels(grey)) return grey;
  const Levels levels = levelsOf(grey);
  const double spread = levels.paper - levels.ink;
  // Below 16/255, the contrast 1/spread would exceed about 16, so such a page is returned only
  // greyed.
  if (spread < kLeastSpread) return grey;
  // x -> (x + brightness - 0.5) * contrast + 0.5 takes the ink to 0 and the paper to 1.
  return Filters::colorControls(grey, 1.0, 0.5 - (levels.ink + levels.paper) / 2, 1 / spread);
}

// Any exception from rendering or recognition gives no lines and no log line. ocrDocument then
// returns a read with no text and no mean confidence.
std::vector<DocumentReader::Line> DocumentReader::extractTextWithConfidence(const FilterImage& documentImage) const {
  if (!hasPixels(documentImage)) {
    logError("Could not create CGImage from CIImage.", kSource);
    return {};
  }
  std::vector<Line> lines;
  try {
    for (const auto& o : platform::vision::currentVision()->recognizeText(Image(documentImage.render()), {true})) {
      lines.push_back({o.text, float(o.confidence)});
    }
  } catch (const std::exception&) {
    return {};
  }
  return lines;
}

// Collects lines until a throw and returns what it has, which is empty when the request itself
// throws. Each kind of failure is logged with its own prefix.
std::vector<std::string> DocumentReader::extractText(const FilterImage& documentImage) const {
  if (!hasPixels(documentImage)) {
    logError("Error: Could not create CGImage from CIImage.", kSource);
    return {};
  }
  std::vector<std::string> texts;
  try {
    for (const auto& o : platform::vision::currentVision()->recognizeText(Image(documentImage.render()), {false})) {
      texts.push_back(o.text);
    }
  } catch (const platform::vision::VisionRequestError& error) {
    logError(std::string("Error during OCR request: ") + error.what(), kSource);
  } catch (const std::exception& error) {
    logError(std::string("Error performing OCR request: ") + error.what(), kSource);
  }
  return texts;
}

}  // namespace Quellora
