#pragma once

#include <optional>
#include <string_view>

namespace Quellora::platform::ar {

// The blend-shape coefficients the kit reads, 0 (neutral) to 1.
enum class BlendShapeLocation { eyeBlinkLeft, eyeBlinkRight };

// "eyeBlinkLeft", "eyeBlinkRight".
std::string_view rawValue(BlendShapeLocation location);
std::optional<BlendShapeLocation> blendShapeLocationFromRawValue(std::string_view text);

}  // namespace Quellora::platform::ar
