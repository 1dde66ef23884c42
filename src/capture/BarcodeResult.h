#pragma once

#include <string>

#include "capture/ImageProcessingStrategy.h"
#include "platform/imaging/Orientation.h"

namespace Quellora {

// One accepted PDF417 detection.
struct BarcodeResult {
  std::string payload;
  float confidence = 0;
  platform::imaging::Orientation orientation = platform::imaging::Orientation::up;
  ImageProcessingStrategy processingStrategy = ImageProcessingStrategy::original;
  float qualityScore = 0;

  // confidence x 0.6 + qualityScore x 0.4, in single precision.
  float overallScore() const { return confidence * 0.6f + qualityScore * 0.4f; }
};

}  // namespace Quellora
