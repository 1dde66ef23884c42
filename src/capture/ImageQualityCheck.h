#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/ImageCheckResult.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// A sample point of the quality grid, in stored pixels from the top left.
struct GlarePosition {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const GlarePosition&) const = default;
};

// Sharpness (mean gradient on a sparse grid, 0...255 scale) and glare (share
// of grid points brighter than the luminance threshold) of a camera frame.
// Messages: "Invalid image for analysis", "Image analysis failed", "Image too
// small", "Please hold the phone steady", "Glare detected, please adjust
// lighting", "Image quality acceptable". The blur threshold defaults to 2.5
// on an older device, else 3.2. With `glarePositions`, the bright grid points
// are appended to it in visiting order.
ImageCheckResult analyzeImageQuality(const platform::imaging::Image& image,
                                     std::optional<float> blurThreshold = std::nullopt,
                                     float glareLuminanceThreshold = 0.9f,
                                     float glareAreaPercentageThreshold = 0.08f,
                                     std::vector<GlarePosition>* glarePositions = nullptr);

// The quality check's grid step for a picture `width` pixels wide.
int64_t qualityGridStep(int64_t width);

// True when the mean gradient is under 5.0, or when the picture cannot be measured.
bool detectBlur(const platform::imaging::Image& image);

}  // namespace Quellora
