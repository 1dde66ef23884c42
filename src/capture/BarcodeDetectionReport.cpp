// The reader's diagnostic report of one picture.
#include <nlohmann/json.hpp>

#include "capture/BarcodeReader.h"
#include "platform/vision/VisionBackend.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

using platform::imaging::Image;
using platform::imaging::Orientation;

// The four orientations each strategy is tried in; each appears in report keys by its integer
// value.
constexpr Orientation kOrientations[] = {Orientation::up, Orientation::right, Orientation::down, Orientation::left};
// Each code gets a full region-specific enhanced reading below.
constexpr const char* kProvinces[] = {"ON", "BC", "AB", "QC", "MB", "SK", "NS", "NB", "NL", "PE", "NT", "YT", "NU"};

// Counts characters, not bytes, as isValidBarcodePayload does when checking lengths.
int64_t lengthOf(const std::string& text) { return int64_t(UnicodeText::characterCount(text)); }

}  // namespace

// Calls the vision backend directly for every strategy and orientation, without thresholds, then
// records the enhanced, auto and per-province readings. readable is called once here, so a picture
// without pixels logs one warning and every later reading is skipped.
nlohmann::json BarcodeReader::testBarcodeDetection(const Image& uiImage) {
  // A picture without pixels gets the report of one where nothing is found, warned once.
  const bool pixels = readable(uiImage);
  nlohmann::json report = nlohmann::json::object();
  const ImageCharacteristics characteristics = analyzeImageCharacteristics(uiImage);
  const float quality = calculateQualityScore(characteristics);
  report["imageCharacteristics"] = {{"brightness", characteristics.brightness},
                                    {"contrast", characteristics.contrast},
                                    {"noiseLevel", characteristics.noiseLevel},
                                    {"qualityScore", quality}};
  const StateConfig& defaults = getStateConfig(std::nullopt);
  // Computed once from the default config; it is reported beside each observation but filters none
  // of them.
  const float threshold = calculateDynamicConfidenceThreshold(characteristics, defaults.minConfidence);

  nlohmann::json strategies = nlohmann::json::object();
  for (const auto strategy : allImageProcessingStrategies) {
    // Without pixels no treatment is made: each gives an empty dictionary.
    const Image treated = pixels ? applyImageProcessingStrategy(uiImage, strategy) : Image();
    nlohmann::json byOrientation = nlohmann::json::object();
    for (const auto orientation : kOrientations) {
      // A strategy without a bitmap leaves an empty object for its orientations.
      if (!treated.bitmap()) continue;
      const std::string key = "orientation_" + std::to_string(int(orientation));
      try {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& o : vision().detectBarcodes(Image(*treated.bitmap(), 1, orientation))) {
          const std::string decoded = o.payloadStringValue.value_or("");
          // Every entry is labelled PDF417, whatever the observation holds.
          list.push_back({{"confidence", float(o.confidence)},
                          {"dynamicThreshold", threshold},
                          {"symbology", "PDF417"},
                          {"payloadLength", lengthOf(decoded)},
                          {"payloadPreview", UnicodeText::prefix(decoded, 50)},
                          {"isValid", isValidBarcodePayload(decoded, defaults)},
                          {"overallScore", float(o.confidence) * 0.6f + quality * 0.4f}});
        }
        byOrientation[key] = std::move(list);
      } catch (const std::exception& error) {
        // A failed detection is stored under the key with "_error" appended, and the remaining
        // orientations are still tried.
        byOrientation[key + "_error"] = error.what();
      }
    }
    strategies[description(strategy)] = std::move(byOrientation);
  }
  report["strategies"] = std::move(strategies);

  const auto enhanced =
      pixels ? readCodesWithEnhancedDetection(uiImage, Orientation::up, std::nullopt) : std::nullopt;
  report["enhancedDetectionResult"] = {{"success", enhanced.has_value()}};
  if (enhanced) {
    report["enhancedDetectionResult"]["payloadLength"] = lengthOf(*enhanced);
    report["enhancedDetectionResult"]["payloadPreview"] = UnicodeText::prefix(*enhanced, 100);
  }

  // A default AutoDetection has no result, so the region shows as "Unknown" and the payload as
  // empty.
  const auto automatic = pixels ? readCodesWithAutoDetection(uiImage, Orientation::up) : AutoDetection{};
  const std::string payload = automatic.result.value_or("");
  report["autoDetectionResult"] = {{"success", automatic.result.has_value()},
                                   {"detectedRegion", automatic.detectedRegion.value_or("Unknown")},
                                   {"payloadLength", lengthOf(payload)},
                                   {"payloadPreview", UnicodeText::prefix(payload, 100)},
                                   {"isCanadian", automatic.result && isCanadianDriversLicense(payload)}};

  nlohmann::json provinces = nlohmann::json::object();
  for (const std::string code : kProvinces) {
    // Each code reruns the whole enhanced search, so the report can cost thirteen more full
    // readings.
    const auto read = pixels ? readCodesWithEnhancedDetection(uiImage, Orientation::up, code) : std::nullopt;
    nlohmann::json entry = {{"success", read.has_value()}};
    if (read) {
      // The region's config is looked up only when that reading succeeded.
      const StateConfig& config = getStateConfig(code);
      nlohmann::json strategyNames = nlohmann::json::array();
      for (const auto s : config.preferredStrategies) strategyNames.push_back(description(s));
      entry["payloadLength"] = lengthOf(*read);
      entry["payloadPreview"] = UnicodeText::prefix(*read, 50);
      entry["config"] = {{"minConfidence", config.minConfidence},
                         {"expectedLength", std::to_string(config.expectedPayloadLength.lowerBound) + "-" +
                                                std::to_string(config.expectedPayloadLength.upperBound)},
                         {"strategies", std::move(strategyNames)}};
    }
    provinces[code] = std::move(entry);
  }
  report["canadianProvinceTests"] = std::move(provinces);
  return report;
}

}  // namespace Quellora
