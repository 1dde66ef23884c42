#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// The ceiling of `value` / `divisor`, `divisor` more than 0 and `value` more
// than -`divisor`, for positions on a JPEG 2000 reference grid: where tiles, a
// component's samples, a resolution's or a band's samples, or a band of rows end.
constexpr int64_t ceilingOf(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }

// What the coding style, quantization and region segments (COD, COC, QCD,
// QCC, RGN) of a JPEG 2000 code stream ask of the decoder: how small its
// code-blocks get, each of which it sets up, for every component and
// resolution, before it reads any data; in how many quality layers, each of
// which adds to every code-block's list of data chunks; over how many
// bit-planes it decodes them, three coding passes over every sample a
// bit-plane, whatever the data holds; and in how many segments the code-block
// styles have those passes come, each of which tier 2 keeps with a chunk.
class JPEG2000Coding {
 public:
  // Bands in the order of quantization segments: LL, then HL, LH and HH of each resolution past the lowest.
  static constexpr size_t maxBands = 97;

  // Code-blocks of 2^width x 2^height samples at most, in precincts of
  // 2^(precincts[r] & 0x0F) x 2^(precincts[r] >> 4) at resolution r, and at most
  // half their precinct past the lowest resolution. Without precinct sizes, 2^15 x 2^15.
  void addCodingStyle(int resolutions, int width, int height, std::span<const uint8_t> precincts);
  // The quality layers of a coding style (COD).
  void addLayers(int layers);
  // The code-block style of a coding style (SPcod, SPcoc), of which these
  // open more segments: selective arithmetic bypass, termination on each
  // coding pass, high throughput.
  void addCodeBlockStyle(int style);
  static constexpr int bypass = 0x01, terminateEachPass = 0x04, highThroughput = 0x40;

  // A band's magnitude bit-planes are its exponent and its component's guard
  // bits less one. A segment sets the guard bits of the components it applies
  // to, and the exponents of the bands it lists only; the others keep theirs,
  // from any segment before it. Each band is taken at the most exponent and
  // guard bits any segment gives, whatever their order and the tiles they are in.
  // `derived`: one exponent, for LL; each later resolution's bands have one less.
  void addQuantization(int guardBits, std::span<const int> exponents, bool derived);
  // The region of interest shift of a component: that many more bit-planes for its bands.
  void addRegionShift(int shift);

  // Samples of the smallest code-block any coding style allows; 2^30 without any.
  uint64_t smallestCodeBlock() const { return uint64_t(1) << smallestCodeBlockExponent_; }
  // The most bit-planes any band claims (magnitude bit-planes and the largest
  // region shift) beyond its decomposition level, each band's level taken at
  // the fewest resolutions any coding style gives.
  int bitPlanes() const;
  // The most decomposition levels any coding style gives.
  int mostLevels() const;
  // The most quality layers any coding style gives; 1 without any.
  int layers() const { return layers_; }
  // The bit-planes a code-block of `band` (in the order of quantization
  // segments) may hold, less the zero bit-planes its first packet announces:
  // the band's magnitude bit-planes, at the most exponent and guard bits any
  // segment gives, and the largest region shift.
  int codeBlockBitPlanes(size_t band) const;
  // Coding passes that many bit-planes allow: a cleanup pass on the first,
  // three on each after it.
  static int codingPasses(int bitPlanes) { return std::max(3 * bitPlanes - 2, 0); }
  // The most segments the passes of a code-block of the most bit-planes open,
  // under the code-block styles any coding style gives: one a pass when each
  // pass is terminated, and at most as many for high throughput; ten passes,
  // then two and one in turn with bypass; else up to 109 passes each.
  int mostSegments() const;

  // What OpenJPEG's tier 2 keeps of a code-block's data: a chunk of 16 bytes
  // for each layer it is in, and one more for each further segment a layer's
  // passes open, in a list that doubles as it grows; and past the ten segment
  // records of 24 bytes it sets up with every code-block, ten more at a time.
  static constexpr uint64_t chunkBytes = 32;
  static constexpr uint64_t segmentBytes = 24;
  // The most code-blocks of a component of `width` x `height` samples in
  // `tilesAcross` x `tilesDown` tiles: each band of each tile in code-blocks of
  // the smallest size any coding style allows, with the bands of the most
  // levels and the low band of the fewest.
  uint64_t codeBlocks(uint64_t width, uint64_t height, uint64_t tilesAcross, uint64_t tilesDown) const;
  // What tier 2 keeps of `codeBlocks` over every layer.
  uint64_t tier2Bytes(uint64_t codeBlocks) const;

  // Why the decoders refuse a picture coded so, of samples of `precision` bits
  // at most: code-blocks under ImageCodec::minCodeBlockSamples, or bit-planes
  // past ImageCodec::maxBitPlanesOverPrecision over the precision. Empty when
  // they take it.
  std::string refusal(int precision) const;

  // Adds the segments of a code stream from `at`, in the main header and in
  // every tile-part header, as OpenJPEG reads them (JPEG2000Segments::walk).
  // False where the walk fails or a segment is malformed: malformedSegments.
  bool readSegments(const Bytes& bytes, size_t at, int components, const std::stop_token& stop);
  static constexpr const char* malformedSegments =
      "its JPEG 2000 segments are cut short or malformed, as OpenJPEG reads them";

 private:
  bool readCodingStyle(const Bytes& bytes, size_t style, size_t parameters, size_t end);
  bool readQuantization(const Bytes& bytes, size_t style, size_t end);

  int smallestCodeBlockExponent_ = 30;
  int smallestWidthExponent_ = 15, smallestHeightExponent_ = 15;
  int layers_ = 1;
  int codeBlockStyles_ = 0;  // every style given
  int mostGuardBits_ = 0;
  int fewestResolutions_ = 0;  // 0: no coding style yet
  int mostResolutions_ = 0;
  std::array<int, maxBands> bandExponents_{};  // the most of each band
  int regionShift_ = 0;
};

}  // namespace Quellora::platform::imaging
