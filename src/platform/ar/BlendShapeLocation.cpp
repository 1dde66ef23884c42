/*
 * Converts blend-shape locations to and from their text names.
 */
#include "platform/ar/BlendShapeLocation.h"

namespace Quellora::platform::ar {

std::string_view rawValue(BlendShapeLocation location) {
  // With two enumerators, anything but eyeBlinkLeft is eyeBlinkRight.
  return location == BlendShapeLocation::eyeBlinkLeft ? "eyeBlinkLeft" : "eyeBlinkRight";
}

std::optional<BlendShapeLocation> blendShapeLocationFromRawValue(std::string_view text) {
  if (text == "eyeBlinkLeft") return BlendShapeLocation::eyeBlinkLeft;
  if (text == "eyeBlinkRight") return BlendShapeLocation::eyeBlinkRight;
  // Any other text, including one differing only in case, has no location.
  return std::nullopt;
}

}  // namespace Quellora::platform::ar
