#pragma once

#include "capture/ImageCheckResult.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// The Rec. 601 luma of the picture's average colour: under 0.1 "Image too
// dark", over 0.85 "Image too bright", else "Lighting acceptable". A picture
// that cannot be measured passes.
ImageCheckResult checkLighting(const platform::imaging::Image& image);

}  // namespace Quellora
