#pragma once

#include <optional>

#include "platform/foundation/Geometry.h"
#include "platform/imaging/Image.h"

namespace Quellora::platform::imaging {

// An RGBA colour, components 0...1.
struct FilterColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

// The picture filters the kit uses, on 8-bit sRGB values (no colour
// management; exposure works in linear light). Alpha is kept. Coordinates
// and extents have their origin lower left.
namespace ImageFilters {

// Rec. 601 luma in every channel.
FilterImage mono(const FilterImage& input);
// Saturation towards luma, then x -> (x + brightness - 0.5) * contrast + 0.5.
FilterImage colorControls(const FilterImage& input, double saturation, double brightness, double contrast);
// Luma times `color`, mixed with the input by `intensity`.
FilterImage monochrome(const FilterImage& input, FilterColor color, double intensity);
// sRGB -> linear, times 2^ev, -> sRGB.
FilterImage exposureAdjust(const FilterImage& input, double ev);
// Edge-keeping smoothing (bilateral, 5 px) then a light sharpening.
FilterImage noiseReduction(const FilterImage& input, double noiseLevel, double sharpness);
// colorControls at saturation 0, then unsharpMask: the same pixels, computed
// on one grey channel.
FilterImage sharpenedGrey(const FilterImage& input, double brightness, double contrast, double radius,
                          double intensity);
// input + intensity * (input - Gaussian blur of sigma `radius`).
FilterImage unsharpMask(const FilterImage& input, double radius, double intensity);
// The quadrilateral (in extent coordinates) warped to an upright rectangle as
// wide and high as its longer opposite sides; empty for an input without pixels.
FilterImage perspectiveCorrection(const FilterImage& input, CGPoint topLeft, CGPoint topRight, CGPoint bottomRight,
                                  CGPoint bottomLeft);
// One pixel: the mean over `area` (the whole extent when absent).
FilterImage areaAverage(const FilterImage& input, std::optional<CGRect> area = std::nullopt);
// `count` x 1 pixels: per channel, the share of the area's pixels in each of
// `count` equal bins, times `scale`, as bytes round(255 * value).
FilterImage areaHistogram(const FilterImage& input, std::optional<CGRect> area, int count, double scale);
// Sobel gradient magnitude per channel times `intensity`.
FilterImage edges(const FilterImage& input, double intensity);
// The part of the picture inside `rect`; keeps its position.
FilterImage cropped(const FilterImage& input, CGRect rect);

}  // namespace ImageFilters

}  // namespace Quellora::platform::imaging
