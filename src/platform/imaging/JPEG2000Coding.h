#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// What the coding style segments (COD, COC) of a JPEG 2000 code stream ask of
// the decoder: how small its code-blocks get, each of which it sets up, for
// every component and resolution, before it reads any data.
class JPEG2000Coding {
 public:
  // Code-blocks of 2^width x 2^height samples at most, in precincts of
  // 2^(precincts[r] & 0x0F) x 2^(precincts[r] >> 4) at resolution r, and at most
  // half their precinct past the lowest resolution. Without precinct sizes, 2^15 x 2^15.
  void addCodingStyle(int resolutions, int width, int height, std::span<const uint8_t> precincts);

  // Samples of the smallest code-block any coding style allows; 2^30 without any.
  uint64_t smallestCodeBlock() const { return uint64_t(1) << smallestCodeBlockExponent_; }

  // Whether the decoders take a picture coded so: code-blocks of at least
  // ImageCodec::minCodeBlockSamples.
  bool isWithinLimits() const;

  // Adds the segments of a code stream from `at`, in the main header and in
  // every tile-part header, read as OpenJPEG reads them: segment after segment
  // by its length (past a main header marker it does not know, from the next
  // marker it does know), a tile-part's data skipped by its length (Psot), up
  // to EOC or the data's end. False for a segment cut short or malformed, a
  // marker OpenJPEG refuses in the main header, a tile-part header that runs
  // past its tile-part or holds another SOT, and once `stop` is requested.
  // Linear in the bytes read.
  bool readSegments(const Bytes& bytes, size_t at, int components, const std::stop_token& stop);

 private:
  bool readCodingStyle(const Bytes& bytes, size_t style, size_t parameters, size_t end);

  int smallestCodeBlockExponent_ = 30;
};

}  // namespace Quellora::platform::imaging
