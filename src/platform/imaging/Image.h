#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Geometry.h"
#include "platform/imaging/Orientation.h"

namespace Quellora::platform::imaging {

// Pixel storage (an OpenCV matrix); see PixelStore.h for code that works on it.
struct PixelStore;

// Immutable 8-bit BGRA pixels.
class Bitmap {
 public:
  explicit Bitmap(std::shared_ptr<const PixelStore> pixels);
  int width() const;
  int height() const;
  // The BGRA rows, bytesPerRow() apart (straight alpha).
  const uint8_t* bytes() const;
  size_t bytesPerRow() const;
  const PixelStore& pixels() const { return *pixels_; }

 private:
  std::shared_ptr<const PixelStore> pixels_;
};

// The result of a filter chain: 8-bit BGRA pixels covering `extent`, a
// rectangle with its origin lower left, so crops keep their position.
class FilterImage {
 public:
  FilterImage(std::shared_ptr<const PixelStore> pixels, CGRect extent);
  // The bitmap's pixels with the extent (0, 0, width, height).
  static FilterImage from(const Bitmap& bitmap);

  const CGRect& extent() const { return extent_; }
  const PixelStore& pixels() const { return *pixels_; }
  // The pixels as a bitmap, clamped to 8 bits.
  Bitmap render() const;

 private:
  std::shared_ptr<const PixelStore> pixels_;
  CGRect extent_;
};

// A picture: a bitmap, a filter image, both or neither (the empty image),
// with its scale (pixels per point) and display orientation.
class Image {
 public:
  Image() = default;
  explicit Image(Bitmap bitmap, double scale = 1, Orientation orientation = Orientation::up);
  explicit Image(FilterImage filterImage, double scale = 1, Orientation orientation = Orientation::up);
  Image(Bitmap bitmap, FilterImage filterImage, double scale = 1, Orientation orientation = Orientation::up);

  const std::optional<Bitmap>& bitmap() const { return bitmap_; }
  const std::optional<FilterImage>& filterImage() const { return filterImage_; }
  double scale() const { return scale_; }
  Orientation orientation() const { return orientation_; }
  bool isEmpty() const { return !bitmap_ && !filterImage_; }
  // In points, as displayed: swapped for orientations 5-8; zero when empty.
  CGSize size() const;
  // The bitmap, else the rendered filter image; absent when empty.
  std::optional<Bitmap> renderedBitmap() const;

 private:
  std::optional<Bitmap> bitmap_;
  std::optional<FilterImage> filterImage_;
  double scale_ = 1;
  Orientation orientation_ = Orientation::up;
};

}  // namespace Quellora::platform::imaging
