#pragma once

#include <cstdint>
#include <vector>

#include "capture/ImageProcessingStrategy.h"
#include "platform/imaging/Orientation.h"

namespace Quellora {

// A closed range of payload lengths in characters, both bounds included.
struct PayloadLengthRange {
  int64_t lowerBound = 0;
  int64_t upperBound = 0;
  bool contains(int64_t length) const { return length >= lowerBound && length <= upperBound; }
};

// How the barcode reader reads the cards of one region.
struct StateConfig {
  std::vector<platform::imaging::Orientation> preferredOrientations;
  float minConfidence = 0;
  PayloadLengthRange expectedPayloadLength;
  std::vector<ImageProcessingStrategy> preferredStrategies;
};

}  // namespace Quellora
