#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/imaging/JPEG2000Coding.h"
#include "platform/imaging/JPEG2000Packets.h"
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
  // JPEG 2000: what the coding segments of the main and every tile-part header ask.
  JPEG2000Coding coding{};
  // JPEG 2000: the most code-blocks of its components (JPEG2000Coding::codeBlocks),
  // and the copies of what tier 2 keeps of them that its decode may hold at
  // once: one for each band a one-tile picture is decoded in.
  uint64_t codeBlocks = 0;
  uint64_t tier2Copies = 1;
  // JPEG 2000 within the limits (limitRefusal empty) whose decodingBytes,
  // counted without its packets, is within the budget `read` was given: what
  // its packet headers announce (JPEG2000Packets::read); absent where they
  // cannot be read as OpenJPEG's tier 2 reads them, and for any other picture
  // (they are never read).
  std::optional<JPEG2000Packets::Count> packets{};

  // The most that decoding this picture takes, in bytes: the decoder's working
  // planes (JPEG coefficients, JPEG 2000 32-bit image and tile planes), its
  // output, the 8-bit copy of deeper samples and the BGRA bitmap; and what
  // JPEG 2000's tier 2 keeps.
  uint64_t decodingBytes() const;
  // JPEG 2000: what tier 2 keeps over the decode, in bytes, a copy for each
  // band: of the code-blocks, the layers and the segments their bit-planes
  // allow (JPEG2000Coding::tier2Bytes), or what the packets announce where
  // that is more. 0 for the others.
  uint64_t tier2Bytes() const;
  // Why the decoders refuse a picture of this header whatever the budget: pixels
  // past ImageCodec::maxPixels, JPEG scans past ImageCodec::maxScans, or JPEG
  // 2000 coding past its limits (JPEG2000Coding::refusal). Empty within them.
  std::string limitRefusal() const;
  // JPEG 2000: the steps of OpenJPEG's progression walks, again for each band.
  uint64_t progressionSteps() const;

  // Absent for any other format or a header that is cut short or malformed,
  // or declares what the decoders do not read (JPEG 2000 with more than 4096
  // tiles), with `refusal` saying why; and once `stop` is requested (the JPEG
  // 2000 walk checks it as it goes). JPEG 2000 packet headers are read only
  // where the rest of the header leaves the picture within `budget`.
  static std::optional<PictureHeader> read(const Bytes& bytes, const std::stop_token& stop, std::string& refusal,
                                           uint64_t budget);
  static std::optional<PictureHeader> read(const Bytes& bytes, const std::stop_token& stop = {}) {
    std::string refusal;
    return read(bytes, stop, refusal, UINT64_MAX);
  }
};

}  // namespace Quellora::platform::imaging
