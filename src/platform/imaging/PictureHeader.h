#pragma once

#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// What the header of a PNG, JPEG or JPEG 2000 picture says, read without
// decoding it, so that oversized or foreign data never reaches a decoder.
struct PictureHeader {
  enum class Format { png, jpeg, jpeg2000 };
  Format format;
  int64_t width;
  int64_t height;
  // Coded components: PNG 1 for grey, else 4 (palette and RGB may gain alpha);
  // JPEG Nf (1, 3, 4); JPEG 2000 Csiz (1...4).
  int components;
  // The deepest component, 1...16 bits.
  int bitsPerSample;
  // JPEG: its scans (SOS segments); 1 for the others.
  int scans = 1;
  // JPEG 2000: the samples of the smallest code-block any COD or COC segment
  // allows (precincts included), from the main and every tile-part header.
  uint64_t smallestCodeBlock = 0;

  // The most that decoding this picture takes, in bytes: the decoder's working
  // planes (JPEG coefficients, JPEG 2000 32-bit image and tile planes), its
  // output, the 8-bit copy of deeper samples and the BGRA bitmap.
  uint64_t decodingBytes() const;

  // Absent for any other format or a header that is cut short or malformed,
  // or declares what the decoders do not read (JPEG 2000 with more than 4096 tiles).
  static std::optional<PictureHeader> read(const Bytes& bytes);
};

}  // namespace Quellora::platform::imaging
