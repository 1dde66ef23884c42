#include "capture/DocumentReader.h"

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

bool hasPixels(const FilterImage& image) {
  return image.extent().size.width >= 1 && image.extent().size.height >= 1 && !platform::imaging::matOf(image).empty();
}

}  // namespace

DocumentReader::DocumentReader(Image uiImage, platform::imaging::Orientation exitOrientation)
    : uiImage_(std::move(uiImage)), exitOrientation_(exitOrientation) {}

std::optional<ReadDocument> DocumentReader::ocrDocument() const {
  const auto document = extractDocument(uiImage_);
  if (!document) {
    logError("Could not correct or prepare image for OCR", kSource);
    return std::nullopt;
  }
  // A document without pixels goes on unprepared; reading it logs that it cannot be rendered.
  const auto lines = extractTextWithConfidence(hasPixels(*document) ? prepareImageForOCR(*document) : *document);
  ReadDocument read{Image(*document), {}, std::nullopt};
  float sum = 0;
  for (const auto& line : lines) {
    read.extractedText.push_back(line.text);
    sum += line.confidence;
  }
  if (!lines.empty()) read.averageConfidence = sum / float(lines.size());
  return read;
}

FilterImage DocumentReader::prepareImageForOCR(const FilterImage& inputImage) {
  const FilterImage grey = Filters::colorControls(inputImage, 0.0, 0.0, 1.0);
  const FilterImage contrasted = Filters::colorControls(grey, 1.0, 0.2, 2.0);
  return Filters::exposureAdjust(contrasted, 0.5);
}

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

std::vector<std::string> DocumentReader::extractText(const FilterImage& documentImage) const {
  std::vector<std::string> texts;
  try {
    for (const auto& o : platform::vision::currentVision()->recognizeText(Image(documentImage.render()), {false})) {
      texts.push_back(o.text);
    }
  } catch (const std::exception& error) {
    logError(std::string("Error performing OCR request: ") + error.what(), kSource);
  }
  return texts;
}

}  // namespace Quellora
