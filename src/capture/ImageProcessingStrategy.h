#pragma once

#include <array>
#include <string>

namespace Quellora {

// The treatments the barcode reader can apply to a picture, in case order.
enum class ImageProcessingStrategy { original, enhancedContrast, grayscale, highContrast, denoised, sharpened };

inline constexpr std::array<ImageProcessingStrategy, 6> allImageProcessingStrategies{
    ImageProcessingStrategy::original, ImageProcessingStrategy::enhancedContrast, ImageProcessingStrategy::grayscale,
    ImageProcessingStrategy::highContrast, ImageProcessingStrategy::denoised, ImageProcessingStrategy::sharpened};

// "Original", "Enhanced Contrast", "Grayscale", "High Contrast", "Denoised", "Sharpened".
std::string description(ImageProcessingStrategy strategy);

}  // namespace Quellora
