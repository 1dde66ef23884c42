// The reader's picture measures, quality score, threshold and result choice.
#include "capture/BarcodeReader.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora {

namespace {

using platform::imaging::FilterImage;
namespace Filters = platform::imaging::ImageFilters;

// The red byte of the one-pixel average of the whole picture, over 255.
float averageRed(const FilterImage& image) {
  const FilterImage average = Filters::areaAverage(image);
  return float(platform::imaging::matOf(average).at<cv::Vec4b>(0, 0)[2]) / 255.0f;
}

}  // namespace

float BarcodeReader::calculateQualityScore(const ImageCharacteristics& c) {
  return (c.brightness * 0.25f + c.contrast * 0.35f) + ((1 - c.noiseLevel) * 0.4f);
}

float BarcodeReader::calculateDynamicConfidenceThreshold(const ImageCharacteristics& imageCharacteristics,
                                                         float baseThreshold) {
  const float quality = calculateQualityScore(imageCharacteristics);
  const float adjusted = baseThreshold + (1 - quality) * 0.1f;
  return std::max(0.05f, std::min(0.4f, adjusted));
}

std::optional<BarcodeResult> BarcodeReader::selectBestResult(const std::vector<BarcodeResult>& results) {
  // Groups by payload in order of first appearance, each keeping its earliest best.
  std::vector<const BarcodeResult*> kept;
  for (const auto& r : results) {
    auto group = std::find_if(kept.begin(), kept.end(), [&](const BarcodeResult* k) { return k->payload == r.payload; });
    if (group == kept.end()) {
      kept.push_back(&r);
    } else if (r.overallScore() > (*group)->overallScore()) {
      *group = &r;
    }
  }
  const BarcodeResult* best = nullptr;
  for (const BarcodeResult* k : kept) {
    if (!best || k->overallScore() > best->overallScore()) best = k;
  }
  if (!best) return std::nullopt;
  return *best;
}

ImageCharacteristics BarcodeReader::analyzeImageCharacteristics(const platform::imaging::Image& image) {
  std::optional<FilterImage> input = image.filterImage();
  if (!input && image.bitmap()) input = FilterImage::from(*image.bitmap());
  // Neutral when there is nothing to measure (the platform makes no picture without pixels).
  if (!input || platform::imaging::matOf(*input).empty()) return {0.5f, 0.5f, 0.5f};
  return {calculateImageBrightness(*input), calculateImageContrast(*input), estimateNoiseLevel(*input)};
}

float BarcodeReader::calculateImageBrightness(const FilterImage& image) { return averageRed(image); }

float BarcodeReader::calculateImageContrast(const FilterImage& image) {
  const FilterImage histogram = Filters::areaHistogram(image, image.extent(), 64, 1.0);
  // One byte per bin (the red channel) in a 256-byte row whose other bytes stay 0.
  uint8_t bytes[256] = {};
  const cv::Mat& bins = platform::imaging::matOf(histogram);
  for (int i = 0; i < std::min(bins.cols, 64); ++i) bytes[i] = bins.at<cv::Vec4b>(0, i)[2];
  return contrastOfHistogramBytes(bytes);
}

float BarcodeReader::contrastOfHistogramBytes(const uint8_t (&bytes)[256]) {
  int64_t sum = 0;
  for (const uint8_t b : bytes) sum += b;
  const float mean = float(sum) / 256.0f;
  float variance = 0;
  for (const uint8_t b : bytes) variance += (float(b) - mean) * (float(b) - mean);
  variance /= 256.0f;
  return std::min(1.0f, std::sqrt(variance) * 0.015625f);
}

float BarcodeReader::estimateNoiseLevel(const FilterImage& image) { return averageRed(Filters::edges(image, 1.0)); }

float BarcodeReader::calculateImageSharpness(const FilterImage& image) {
  return std::min(1.0f, averageRed(Filters::edges(image, 1.0)));
}

}  // namespace Quellora
