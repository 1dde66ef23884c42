/*
 * Reads an ID barcode from a picture by trying processing strategies and orientations through a
 * vision backend. It keeps only observations that pass the payload checks and a confidence
 * threshold scaled by picture quality. readCodesWithEnhancedDetection drives the search: it
 * measures the picture once, takes the region's config, orders the orientations, then renders each
 * strategy's variant and tries it in each orientation. readCodesWithAutoDetection runs that search
 * with the default config, detects the region from the text, and runs it again with that region's
 * config. Cancellation of the current task is checked between attempts and gives no result.
 */
#include "capture/BarcodeReader.h"

#include <algorithm>

#include "platform/Task.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/vision/CurrentVision.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "BarcodeReader";
using FloatText::describe;
using platform::imaging::FilterImage;
using platform::imaging::Image;
using platform::imaging::Orientation;
namespace Filters = platform::imaging::ImageFilters;

std::string orientationCode(Orientation orientation) { return std::to_string(int(orientation)); }

}  // namespace

// Labels used in log lines and as report keys; a value outside the enum gives "".
std::string description(ImageProcessingStrategy strategy) {
  switch (strategy) {
    case ImageProcessingStrategy::original: return "Original";
    case ImageProcessingStrategy::enhancedContrast: return "Enhanced Contrast";
    case ImageProcessingStrategy::grayscale: return "Grayscale";
    case ImageProcessingStrategy::highContrast: return "High Contrast";
    case ImageProcessingStrategy::denoised: return "Denoised";
    case ImageProcessingStrategy::sharpened: return "Sharpened";
  }
  return "";
}

// vision may be null, in which case currentVision() is used instead.
BarcodeReader::BarcodeReader(std::shared_ptr<platform::vision::VisionBackend> vision)
    : vision_(std::move(vision)), stateConfigs_(regionTable()) {}

platform::vision::VisionBackend& BarcodeReader::vision() const {
  // The fallback is resolved on each call, so it follows whatever backend is current at that
  // moment.
  return vision_ ? *vision_ : *platform::vision::currentVision();
}

std::optional<std::string> BarcodeReader::readCodes(const Image& uiImage, Orientation exitOrientation) {
  return readCodesWithEnhancedDetection(uiImage, exitOrientation, std::nullopt);
}

const StateConfig& BarcodeReader::getStateConfig(const std::optional<std::string>& region) const {
  // The region is uppercased before lookup; an absent or unknown region falls back to the DEFAULT
  // entry, which the table must hold.
  const std::string key = region ? UnicodeText::uppercased(*region) : "DEFAULT";
  const auto found = std::find_if(stateConfigs_.begin(), stateConfigs_.end(), [&](const auto& e) { return e.first == key; });
  if (found != stateConfigs_.end()) return found->second;
  return std::find_if(stateConfigs_.begin(), stateConfigs_.end(), [](const auto& e) { return e.first == "DEFAULT"; })
      ->second;
}

// The exit orientation goes first only if the config prefers it; the rest of the preferred list
// follows, then the four orientations not yet added. With exit right and preferred [up, right],
// the order is right, up, down, left. With exit left and preferred [up], it is up, right, down,
// left.
std::vector<Orientation> BarcodeReader::buildSmartOrientationStrategy(Orientation exitOrientation,
                                                                       const StateConfig& stateConfig) const {
  std::vector<Orientation> order;
  auto add = [&](Orientation o) {
    if (std::find(order.begin(), order.end(), o) == order.end()) order.push_back(o);
  };
  const auto& preferred = stateConfig.preferredOrientations;
  if (std::find(preferred.begin(), preferred.end(), exitOrientation) != preferred.end()) add(exitOrientation);
  for (const auto o : preferred) add(o);
  for (const auto o : {Orientation::up, Orientation::right, Orientation::down, Orientation::left}) add(o);
  return order;
}

bool BarcodeReader::readable(const Image& image) {
  const auto size = image.size();
  // Only the size is checked, not the pixel data.
  if (size.width > 0 && size.height > 0) return true;
  logWarning("Failed to convert UIImage to CGImage.", kSource);
  return false;
}

Image BarcodeReader::applyImageProcessingStrategy(const Image& image, ImageProcessingStrategy strategy) {
  std::optional<FilterImage> input = image.filterImage();
  if (!input && image.bitmap()) input = FilterImage::from(*image.bitmap());
  const bool empty = !input || input->extent().size.width <= 0 || input->extent().size.height <= 0;
  // With nothing to filter, or the original strategy, the picture itself is returned without
  // rendering.
  if (empty || strategy == ImageProcessingStrategy::original) return image;
  switch (strategy) {
    case ImageProcessingStrategy::enhancedContrast: input = Filters::colorControls(*input, 1.1, 0.0, 1.3); break;
    case ImageProcessingStrategy::grayscale: input = Filters::monochrome(*input, {0.5, 0.5, 0.5, 1}, 1.0); break;
    case ImageProcessingStrategy::highContrast: input = Filters::colorControls(*input, 0.0, 0.1, 1.8); break;
    case ImageProcessingStrategy::denoised: input = Filters::noiseReduction(*input, 0.02, 0.4); break;
    case ImageProcessingStrategy::sharpened: input = Filters::unsharpMask(*input, 0.5, 1.0); break;
    case ImageProcessingStrategy::original: break;
  }
  // The filtered result is rendered into a new bitmap, because detection needs a bitmap.
  return Image(input->render());
}

std::optional<BarcodeResult> BarcodeReader::attemptBarcodeDetection(const Image& image, Orientation orientation,
                                                                    ImageProcessingStrategy strategy,
                                                                    const StateConfig& config,
                                                                    const ImageCharacteristics& characteristics) const {
  // A picture that carries no bitmap is not tried.
  if (!image.bitmap()) return std::nullopt;
  const std::string attempt = description(strategy) + ", orientation " + orientationCode(orientation);
  std::vector<platform::vision::BarcodeObservation> observations;
  try {
    // The same bitmap is wrapped at scale 1 and tagged with the orientation, without re-rendering.
    observations = vision().detectBarcodes(Image(*image.bitmap(), 1, orientation));
  } catch (const std::exception& error) {
    logDebug("Failed detection attempt (" + attempt + "): " + error.what(), kSource);
    return std::nullopt;
  }
  logDebug("Detection attempt (" + attempt + "): Found " + std::to_string(observations.size()) + " barcodes", kSource);
  for (const auto& o : observations) {
    // Observations are taken in the backend's order. The first one that passes every check is
    // returned, not necessarily the most confident.
    if (!o.payloadStringValue || o.payloadStringValue->empty()) continue;
    const std::string& payload = *o.payloadStringValue;
    if (!isValidBarcodePayload(payload, config)) continue;
    // With base 0.2 and quality 0.7, the threshold is 0.2 + 0.3 × 0.1 = 0.23, always kept within
    // 0.05 to 0.4.
    const float threshold = calculateDynamicConfidenceThreshold(characteristics, config.minConfidence);
    const float confidence = float(o.confidence);
    // A confidence equal to the threshold is rejected.
    if (confidence > threshold) {
      logDebug("Valid barcode found: confidence=" + describe(confidence) + " (threshold=" + describe(threshold) +
                   "), length=" + std::to_string(UnicodeText::characterCount(payload)) +
                   ", strategy=" + description(strategy),
               kSource);
      return BarcodeResult{payload, confidence, orientation, strategy, calculateQualityScore(characteristics)};
    }
    logDebug("Barcode rejected due to low confidence: " + describe(confidence) + " < " + describe(threshold), kSource);
  }
  return std::nullopt;
}

std::optional<std::string> BarcodeReader::readCodesWithEnhancedDetection(const Image& uiImage,
                                                                         Orientation exitOrientation,
                                                                         const std::optional<std::string>& detectedState) {
  // An unreadable picture or a task already cancelled returns before any measuring.
  if (!readable(uiImage) || platform::Task::currentIsCancelled()) return std::nullopt;
  const ImageCharacteristics characteristics = analyzeImageCharacteristics(uiImage);
  logDebug("Image quality analysis - Brightness: " + describe(characteristics.brightness) +
               ", Contrast: " + describe(characteristics.contrast) +
               ", Noise Level: " + describe(characteristics.noiseLevel),
           kSource);
  const StateConfig& config = getStateConfig(detectedState);
  const auto orientations = buildSmartOrientationStrategy(exitOrientation, config);
  std::vector<BarcodeResult> results;
  // Starts below any score, so the first result always raises it.
  float best = -1;
  for (const auto strategy : config.preferredStrategies) {
    if (platform::Task::currentIsCancelled()) return std::nullopt;
    const Image variant = applyImageProcessingStrategy(uiImage, strategy);
    for (const auto orientation : orientations) {
      if (platform::Task::currentIsCancelled()) return std::nullopt;
      auto result = attemptBarcodeDetection(variant, orientation, strategy, config, characteristics);
      if (!result) continue;
      const float score = result->overallScore();
      // A score above 0.8 returns at once, skipping the remaining orientations and strategies.
      if (score > 0.8f) {
        logDebug("High-quality result found early (score: " + describe(score) + ", strategy: " +
                     description(strategy) + ", length: " +
                     std::to_string(UnicodeText::characterCount(result->payload)) + ")",
                 kSource);
        return std::move(result->payload);
      }
      best = std::max(best, score);
      results.push_back(std::move(*result));
    }
    // Checked only after all orientations of a strategy are done: once any result has scored above
    // 0.6, later strategies are skipped.
    if (!results.empty() && best > 0.6f) break;
  }
  if (platform::Task::currentIsCancelled()) return std::nullopt;
  // Keeps the highest-scoring result per payload, then the best of those; on equal scores the
  // earliest wins.
  const auto chosen = selectBestResult(results);
  if (!chosen) {
    logDebug("BarcodeReader could not find any valid barcode data after enhanced detection with " +
                 std::to_string(results.size()) + " candidates",
             kSource);
    return std::nullopt;
  }
  logDebug("Selected best result with score " + describe(chosen->overallScore()) + " using " +
               description(chosen->processingStrategy) + " strategy (length " +
               std::to_string(UnicodeText::characterCount(chosen->payload)) + ")",
           kSource);
  return chosen->payload;
}

BarcodeReader::AutoDetection BarcodeReader::readCodesWithAutoDetection(const Image& uiImage,
                                                                       Orientation exitOrientation) {
  const auto first = readCodesWithEnhancedDetection(uiImage, exitOrientation, std::nullopt);
  // Nothing read gives neither a result nor a region.
  if (!first) return {};
  const auto region = detectProvinceOrState(*first);
  if (!region) return {first, std::nullopt};
  logDebug("Auto-detected region: " + *region + ", re-processing with region-specific configuration", kSource);
  const auto second = readCodesWithEnhancedDetection(uiImage, exitOrientation, region);
  // The region-specific read replaces the first only when it finds something; the region is
  // reported either way.
  return {second ? second : first, region};
}

}  // namespace Quellora
