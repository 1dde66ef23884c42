/*
 * Builds bitmaps and filter images over shared, immutable BGRA pixel stores, and answers an
 * Image's size and pixels from whichever of the two it holds. Copies of a Bitmap or FilterImage
 * share one store through shared_ptr. Rendering a filter image therefore hands out the same pixels
 * without copying them.
 */
#include "platform/imaging/Image.h"

#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging {

namespace {
cv::Mat toBGRA(const cv::Mat& pixels) {
  cv::Mat out;
  // Grey and BGR input gain an opaque alpha channel; any other input is cloned as it is, so the
  // store never shares data with the caller's matrix.
  switch (pixels.channels()) {
    case 1: cv::cvtColor(pixels, out, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(pixels, out, cv::COLOR_BGR2BGRA); break;
    default: out = pixels.clone(); break;
  }
  return out;
}
}  // namespace

Bitmap makeBitmap(const cv::Mat& pixels) {
  return Bitmap(std::make_shared<const PixelStore>(PixelStore{toBGRA(pixels)}));
}

FilterImage makeFilterImage(const cv::Mat& pixels, CGRect extent) {
  return FilterImage(std::make_shared<const PixelStore>(PixelStore{toBGRA(pixels)}), extent);
}

Bitmap::Bitmap(std::shared_ptr<const PixelStore> pixels) : pixels_(std::move(pixels)) {}
int Bitmap::width() const { return pixels_->mat.cols; }
int Bitmap::height() const { return pixels_->mat.rows; }
const uint8_t* Bitmap::bytes() const { return pixels_->mat.data; }
size_t Bitmap::bytesPerRow() const { return pixels_->mat.step[0]; }

FilterImage::FilterImage(std::shared_ptr<const PixelStore> pixels, CGRect extent)
    : pixels_(std::move(pixels)), extent_(extent) {}

FilterImage FilterImage::from(const Bitmap& bitmap) {
  // The extent starts at the origin and spans the bitmap, so 640 x 480 gives (0, 0, 640, 480).
  return FilterImage(std::make_shared<const PixelStore>(PixelStore{matOf(bitmap)}),
                     {{0, 0}, {double(bitmap.width()), double(bitmap.height())}});
}

Bitmap FilterImage::render() const { return Bitmap(pixels_); }

Image::Image(Bitmap bitmap, double scale, Orientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale), orientation_(orientation) {}

Image::Image(FilterImage filterImage, double scale, Orientation orientation)
    : filterImage_(std::move(filterImage)), scale_(scale), orientation_(orientation) {}

Image::Image(Bitmap bitmap, FilterImage filterImage, double scale, Orientation orientation)
    : bitmap_(std::move(bitmap)), filterImage_(std::move(filterImage)), scale_(scale), orientation_(orientation) {}

CGSize Image::size() const {
  CGSize pixels;
  // When both are present, the bitmap's dimensions are used rather than the filter image's extent.
  if (bitmap_) {
    pixels = {double(bitmap_->width()), double(bitmap_->height())};
  } else if (filterImage_) {
    pixels = filterImage_->extent().size;
  }
  // A scale of zero or below counts as 1; a 200 x 100 bitmap at scale 2 is 100 x 50 points before
  // orientation swaps them.
  const double s = scale_ > 0 ? scale_ : 1;
  return orientedSize({pixels.width / s, pixels.height / s}, orientation_);
}

std::optional<Bitmap> Image::renderedBitmap() const {
  if (bitmap_) return bitmap_;
  if (filterImage_) return filterImage_->render();
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
