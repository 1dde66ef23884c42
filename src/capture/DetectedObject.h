#pragma once

#include <string>
#include <variant>

#include "platform/vision/Observations.h"

namespace Quellora {

// One detection of the image analyzer with its kind label: "Face",
// "Document" or "Barcode".
struct DetectedObject {
  using Observation = std::variant<platform::vision::FaceObservation, platform::vision::RectangleObservation,
                                   platform::vision::BarcodeObservation>;

  Observation observation;
  std::string type;

  // Normalised, origin lower left, in the picture as turned by its orientation.
  platform::CGRect boundingBox() const;
  double confidence() const;
};

}  // namespace Quellora
