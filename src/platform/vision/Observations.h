#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace Quellora::platform::vision {

// Boxes and points are fractions (0...1) of the picture as displayed (turned
// by its orientation), origin lower left.

struct FaceObservation {
  CGRect boundingBox;
  double confidence = 0;
};

struct RectangleObservation {
  CGRect boundingBox;
  double confidence = 0;
  CGPoint topLeft, topRight, bottomRight, bottomLeft;
};

struct BarcodeObservation {
  CGRect boundingBox;
  double confidence = 0;
  std::optional<std::string> payloadStringValue;
  CGPoint topLeft, topRight, bottomRight, bottomLeft;
};

struct TextObservation {
  CGRect boundingBox;
  double confidence = 0;
  std::string text;
};

}  // namespace Quellora::platform::vision
