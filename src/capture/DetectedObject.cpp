/*
 * Reads the box and confidence from whichever observation kind the variant holds; every kind has
 * both fields by name.
 */
#include "capture/DetectedObject.h"

namespace Quellora {

platform::CGRect DetectedObject::boundingBox() const {
  return std::visit([](const auto& o) { return o.boundingBox; }, observation);
}

double DetectedObject::confidence() const {
  return std::visit([](const auto& o) { return o.confidence; }, observation);
}

}  // namespace Quellora
