#pragma once

#include <cstdint>
#include <optional>

#include "platform/imaging/Image.h"
#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// PNG, JPEG and JPEG 2000 (file or bare code stream) pictures. Encoding
// writes the pixels as stored, without an orientation tag; decoding ignores
// any orientation tag. Nothing here throws.
class ImageCodec {
 public:
  // Pictures with more pixels than this are refused before decoding.
  static constexpr int64_t maxPixels = 50'000'000;

  // Absent for the empty image.
  static std::optional<Bytes> encodePNG(const Image& image);
  // `quality` 0...1 (clamped) as libjpeg's 0...100.
  static std::optional<Bytes> encodeJPEG(const Image& image, double quality);
  // Absent for anything but a whole PNG, JPEG or JPEG 2000 picture within maxPixels.
  static std::optional<Image> decode(const Bytes& bytes);
};

}  // namespace Quellora::platform::imaging
