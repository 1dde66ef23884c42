#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "capture/BarcodeResult.h"
#include "capture/ImageCharacteristics.h"
#include "capture/StateConfig.h"
#include "platform/imaging/Image.h"

namespace Quellora {

namespace platform::vision {
class VisionBackend;
}

class BarcodeReaderProtocol {
 public:
  virtual ~BarcodeReaderProtocol() = default;
  virtual std::optional<std::string> readCodes(const platform::imaging::Image& uiImage,
                                               platform::imaging::Orientation exitOrientation) = 0;
};

// Multi-strategy PDF417 reader for North American ID card backs: per-region
// orientations, picture treatments, confidence thresholds that rise for poor
// pictures, payload checks and scoring. One detection attempt per treatment
// and orientation, on the vision backend, with the picture flagged with that
// orientation. A read in a cancelled task (platform::Task) makes no further
// measure, treatment or attempt and gives no text. Log source "BarcodeReader"; payload
// text is never logged.
//
// Regions are tried in the order of `regionOrder()`: "CA", "TX", "FL", "NY",
// the other states and "DC" by state name, then the Canadian provinces and
// territories ("ON" ... "NU").
class BarcodeReader : public BarcodeReaderProtocol {
 public:
  struct AutoDetection {
    std::optional<std::string> result;
    std::optional<std::string> detectedRegion;
  };

  // Without a backend, the current one of platform::Services.
  explicit BarcodeReader(std::shared_ptr<platform::vision::VisionBackend> vision = nullptr);

  // The enhanced read without a region.
  std::optional<std::string> readCodes(const platform::imaging::Image& uiImage,
                                       platform::imaging::Orientation exitOrientation) override;
  virtual std::optional<std::string> readCodesWithEnhancedDetection(const platform::imaging::Image& uiImage,
                                                                    platform::imaging::Orientation exitOrientation,
                                                                    const std::optional<std::string>& detectedState);
  // One read without a region; a second one with the region the payload names.
  virtual AutoDetection readCodesWithAutoDetection(const platform::imaging::Image& uiImage,
                                                   platform::imaging::Orientation exitOrientation);
  // The region a payload names (never "DEFAULT").
  virtual std::optional<std::string> detectProvinceOrState(const std::string& payload) const;
  // The diagnostic report: "imageCharacteristics", "strategies",
  // "enhancedDetectionResult", "autoDetectionResult", "canadianProvinceTests".
  nlohmann::json testBarcodeDetection(const platform::imaging::Image& uiImage);

  // The 65 regions, keyed by upper-case code, and their order.
  const std::vector<std::pair<std::string, StateConfig>>& stateConfigs() const { return stateConfigs_; }
  // The region's row (the code upper-cased), else "DEFAULT".
  const StateConfig& getStateConfig(const std::optional<std::string>& region) const;

  // The exit orientation first when the row lists it, then the row's order,
  // then any of up, right, down, left still missing.
  std::vector<platform::imaging::Orientation> buildSmartOrientationStrategy(
      platform::imaging::Orientation exitOrientation, const StateConfig& stateConfig) const;
  // The treated picture (scale 1, orientation up), or the input itself for
  // `original` and for pictures that cannot be treated.
  static platform::imaging::Image applyImageProcessingStrategy(const platform::imaging::Image& image,
                                                               ImageProcessingStrategy strategy);
  std::optional<BarcodeResult> attemptBarcodeDetection(const platform::imaging::Image& image,
                                                       platform::imaging::Orientation orientation,
                                                       ImageProcessingStrategy strategy, const StateConfig& config,
                                                       const ImageCharacteristics& imageCharacteristics) const;

  // Payload checks: the length in characters within the row's range, and US
  // AAMVA structure or a Canadian mark.
  bool isValidBarcodePayload(const std::string& payload, const StateConfig& config) const;
  bool isCanadianDriversLicense(const std::string& payload) const;

  // base + (1 - quality) x 0.1, within 0.05...0.4.
  static float calculateDynamicConfidenceThreshold(const ImageCharacteristics& imageCharacteristics,
                                                   float baseThreshold);
  // The highest overall score; among equal scores, the earliest candidate.
  static std::optional<BarcodeResult> selectBestResult(const std::vector<BarcodeResult>& results);
  // brightness x 0.25 + contrast x 0.35 + (1 - noise) x 0.4.
  static float calculateQualityScore(const ImageCharacteristics& characteristics);
  // (0.5, 0.5, 0.5) for a picture with no pixels.
  static ImageCharacteristics analyzeImageCharacteristics(const platform::imaging::Image& image);
  static float calculateImageBrightness(const platform::imaging::FilterImage& image);
  static float calculateImageContrast(const platform::imaging::FilterImage& image);
  static float estimateNoiseLevel(const platform::imaging::FilterImage& image);
  static float calculateImageSharpness(const platform::imaging::FilterImage& image);
  // The standard deviation of 256 histogram bytes over 64, at most 1.
  static float contrastOfHistogramBytes(const uint8_t (&bytes)[256]);

 private:
  static std::vector<std::pair<std::string, StateConfig>> regionTable();
  // False for an empty picture or one of 0 x 0 pixels; logs the warning then.
  static bool readable(const platform::imaging::Image& image);
  platform::vision::VisionBackend& vision() const;

  std::shared_ptr<platform::vision::VisionBackend> vision_;
  std::vector<std::pair<std::string, StateConfig>> stateConfigs_;
};

}  // namespace Quellora
