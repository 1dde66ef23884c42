#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "platform/imaging/Image.h"
#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// PNG, JPEG and JPEG 2000 (file or bare code stream) pictures, through libpng,
// libjpeg-turbo and OpenJPEG. Encoding writes the pixels as stored, without an
// orientation tag; decoding ignores any orientation tag. Nothing here throws.
class ImageCodec {
 public:
  // Pictures with more pixels than this are refused before decoding.
  static constexpr int64_t maxPixels = 50'000'000;
  // What decoding one picture may take, in bytes (PictureHeader::decodingBytes),
  // by where it comes from. Artwork: a 4096 x 4096 RGBA picture and its bitmap.
  static constexpr uint64_t artworkBudget = 2ull * 4096 * 4096 * 4;
  // Faces and signatures read from a passport chip, as decodingBytes counts
  // them: an 8-bit colour JPEG 2000 picture of 2.1 megapixels (1468 x 1468;
  // 1920 x 1080 takes 61 MiB), or an 8-bit grey one of 5.1 (2267 x 2267).
  // Samples of 9 to 16 bits take 37 bytes a colour pixel in place of 31, and
  // 15 a grey one in place of 13: 1346 x 1346 in colour, 2111 x 2111 in grey;
  // 1920 x 1080 in colour at 10 or 12 bits takes 73 MiB, past the budget.
  static constexpr uint64_t chipImageBudget = 64ull << 20;
  // Camera photos and the kit's own captures: a 12-megapixel JPEG with its coefficient planes.
  static constexpr uint64_t cameraFrameBudget = 192ull << 20;

  // Absent for the empty image.
  static std::optional<Bytes> encodePNG(const Image& image);
  // `quality` 0...1 (clamped) as libjpeg's 0...100.
  static std::optional<Bytes> encodeJPEG(const Image& image, double quality);
  // JPEG scans past this are refused: a phone's progressive picture has about
  // ten, and each scan costs the decoder another pass over every block.
  static constexpr int maxScans = 32;
  // JPEG 2000 code-blocks of fewer samples are refused: the decoder sets up
  // each one, for every component and resolution, before it reads any data.
  static constexpr uint64_t minCodeBlockSamples = 32 * 32;
  // JPEG 2000 bands may claim this many bit-planes (with any region of interest
  // shift) beyond the deepest component's precision and their decomposition
  // level: room for band gain, colour transform, guard bits and a quantizer
  // finer than the samples. The decoder runs three coding passes over every
  // sample of a code-block per bit-plane, whatever the data holds.
  static constexpr int maxBitPlanesOverPrecision = 5;
  // OpenJPEG's walk of a JPEG 2000 picture's progressions, again for each band
  // of a one-tile picture, may take this many steps (JPEG2000Progression::openJpegSteps),
  // about 0.3 s at 2 ns a step: it looks for packets at every position of a
  // grid as fine as any component's precincts, for every resolution a
  // progression change names. Honest pictures take some hundred thousand.
  static constexpr uint64_t maxProgressionSteps = uint64_t(1) << 27;
  // Picture files read by readFile are at most this long.
  static constexpr size_t maxFileBytes = 64u << 20;

  // Absent for anything but a whole PNG, JPEG or JPEG 2000 picture within
  // maxPixels, maxScans, minCodeBlockSamples, maxBitPlanesOverPrecision and
  // maxProgressionSteps whose header promises to decode within `budget`
  // bytes, and once `stop` is requested (the header walk and the decoders
  // check it as they go). A refused picture logs one line, "Picture refused: "
  // and the first check that refused it with its figures; a stop logs none.
  // Decodes share DecodingBudget::shared(): one waits while the others hold
  // what its header promises.
  static std::optional<Image> decode(const Bytes& bytes, uint64_t budget = artworkBudget, std::stop_token stop = {});
  // The picture in a regular file of at most maxFileBytes, as decode reads it;
  // a file that cannot be read is refused as a picture is.
  static std::optional<Image> readFile(const std::filesystem::path& file, uint64_t budget);
};

}  // namespace Quellora::platform::imaging
