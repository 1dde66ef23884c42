/*
 * Prepares a picture for text or barcode reading. Each enhancement type maps to a recipe of
 * contrast, brightness and optional sharpening, and the bitmap is run through one filter chain and
 * rendered into a new picture.
 */
#include "capture/OCREnhancement.h"

#include <exception>
#include <optional>

#include "platform/imaging/ImageFilters.h"

namespace Quellora {

using platform::imaging::FilterImage;
using platform::imaging::Image;
namespace ImageFilters = platform::imaging::ImageFilters;

namespace {
struct Recipe {
  double contrast;
  double brightness;
  // When present, the grey sharpening chain is used; when absent, colour controls with saturation
  // 0 are used instead.
  std::optional<double> sharpenIntensity;  // radius 1.0
};

Recipe recipeFor(OCREnhancementType type) {
  switch (type) {
    case OCREnhancementType::document: return {1.3, 0.1, 0.7};
    case OCREnhancementType::mrz: return {1.5, 0.0, 0.8};
    case OCREnhancementType::barcode: return {1.7, 0.0, std::nullopt};
  }
  // Reached only for a value outside the three enumerators, and gives a neutral recipe that leaves
  // contrast and brightness unchanged.
  return {1.0, 0.0, std::nullopt};
}
}  // namespace

Image enhanceImageForOCR(const Image& image, OCREnhancementType enhancementType) {
  if (!image.bitmap()) return image;
  const Recipe recipe = recipeFor(enhancementType);
  try {
    const FilterImage input = FilterImage::from(*image.bitmap());
    const FilterImage result =
        recipe.sharpenIntensity
            ? ImageFilters::sharpenedGrey(input, recipe.brightness, recipe.contrast, 1.0, *recipe.sharpenIntensity)
            : ImageFilters::colorControls(input, 0.0, recipe.brightness, recipe.contrast);
    return Image(result.render());
  } catch (const std::exception&) {
    return image;
  }
}

}  // namespace Quellora
