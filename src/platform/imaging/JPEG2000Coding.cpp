/*
 * Gathers from a JPEG 2000 code stream's coding style, quantization and region segments the
 * parameters that bound decoding cost, and derives limits from them. readSegments walks the
 * segments and feeds the add methods, each keeping the extreme over all segments: fewest and most
 * resolutions, smallest code-block exponents, most layers, guard bits, band exponents and region
 * shift, and the union of code-block styles. The query methods estimate bit-planes, segments per
 * code-block, code-block counts and tier-2 bytes from those extremes, and refusal turns the limits
 * into a reason.
 */
#include "platform/imaging/JPEG2000Coding.h"

#include <algorithm>
#include <vector>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JPEG2000Segments.h"

namespace Quellora::platform::imaging {

void JPEG2000Coding::addCodingStyle(int resolutions, int width, int height, std::span<const uint8_t> precincts) {
  // 0 means no coding style yet, so the first call sets the fewest.
  fewestResolutions_ = fewestResolutions_ == 0 ? resolutions : std::min(fewestResolutions_, resolutions);
  mostResolutions_ = std::max(mostResolutions_, resolutions);
  for (int r = 0; r < resolutions; ++r) {
    // Without precinct sizes every resolution gets exponents 15 and 15; the low nibble is the
    // width's, the high the height's.
    const int sizes = precincts.empty() ? 0xFF : precincts[size_t(r)];
    const int shrink = r == 0 ? 0 : 1;
    // A code-block stays within its precinct, one exponent smaller above resolution 0. Example:
    // block exponent 6, precinct exponent 5 at r 1 give 4, 16 samples.
    const int across = std::max(std::min(width, (sizes & 0x0F) - shrink), 0);
    const int down = std::max(std::min(height, (sizes >> 4) - shrink), 0);
    smallestCodeBlockExponent_ = std::min(smallestCodeBlockExponent_, across + down);
    smallestWidthExponent_ = std::min(smallestWidthExponent_, across);
    smallestHeightExponent_ = std::min(smallestHeightExponent_, down);
  }
}

void JPEG2000Coding::addLayers(int layers) { layers_ = std::max(layers_, layers); }

void JPEG2000Coding::addCodeBlockStyle(int style) { codeBlockStyles_ |= style; }

void JPEG2000Coding::addQuantization(int guardBits, std::span<const int> exponents, bool derived) {
  mostGuardBits_ = std::max(mostGuardBits_, guardBits);
  for (size_t band = 0; band < maxBands; ++band) {
    int exponent = 0;
    // Derived: bands 1...3 keep LL's exponent, 4...6 one less, and so on, never under 0. Otherwise
    // missing bands count 0.
    if (derived && !exponents.empty()) exponent = std::max(exponents[0] - (band == 0 ? 0 : int(band - 1) / 3), 0);
    if (!derived && band < exponents.size()) exponent = exponents[band];
    bandExponents_[band] = std::max(bandExponents_[band], exponent);
  }
}

void JPEG2000Coding::addRegionShift(int shift) { regionShift_ = std::max(regionShift_, shift); }

int JPEG2000Coding::bitPlanes() const {
  int most = 0;
  for (size_t band = 0; band < maxBands; ++band) {
    const int resolution = band == 0 ? 0 : int(band - 1) / 3 + 1;
    // Band 0 counts as resolution 1; with 6 fewest resolutions band 1 gives level 5, band 13 level
    // 1.
    const int level = std::max(fewestResolutions_ - std::max(resolution, 1), 0);
    // Bands with exponent 0 are skipped.
    if (bandExponents_[band] > 0) most = std::max(most, bandExponents_[band] + mostGuardBits_ - 1 - level);
  }
  return most + regionShift_;
}

int JPEG2000Coding::codeBlockBitPlanes(size_t band) const {
  // Unlike bitPlanes, no level is subtracted.
  return band < maxBands ? bandExponents_[band] + mostGuardBits_ - 1 + regionShift_ : 0;
}

int JPEG2000Coding::mostSegments() const {
  int bitPlanes = 0;
  for (size_t band = 0; band < maxBands; ++band) bitPlanes = std::max(bitPlanes, codeBlockBitPlanes(band));
  const int passes = codingPasses(bitPlanes), afterFirst = std::max(passes - 10, 0);
  // By default one segment per 109 passes, rounded up.
  int segments = (passes + 108) / 109;
  if (codeBlockStyles_ & (terminateEachPass | highThroughput)) {
    segments = passes;
  } else if (codeBlockStyles_ & bypass) {
    // Bypass: the first 10 passes make one segment, then two per three passes, plus one for a
    // remainder: 29 passes give 1 + 12 + 1 = 14.
    segments = 1 + 2 * (afterFirst / 3) + (afterFirst % 3 != 0 ? 1 : 0);
  }
  return std::max(segments, 1);
}

int JPEG2000Coding::mostLevels() const { return std::max(mostResolutions_ - 1, 0); }

namespace {

// The most code-blocks of `across` x `down` samples (powers of two) in a band
// of at most `width` x `height` samples over all tiles: in each tile the band's
// part starts and ends anywhere on the grid of code-blocks, a partial one at
// each end. The parts of a row of tiles add up to the band's width.
double bandCodeBlocks(double width, double height, double across, double down, double tilesAcross, double tilesDown) {
  // Example: 1000 x 500 samples, 64 x 32 blocks, 2 x 1 tiles: (15.625 + 4) * (15.625 + 2) ≈ 346.
  return (width / across + 2 * tilesAcross) * (height / down + 2 * tilesDown);
}

}  // namespace

uint64_t JPEG2000Coding::codeBlocks(uint64_t width, uint64_t height, uint64_t tilesAcross, uint64_t tilesDown) const {
  const double across = double(uint64_t(1) << smallestWidthExponent_);
  const double down = double(uint64_t(1) << smallestHeightExponent_);
  const auto bands = [&](int level) {
    // A band of a level holds at most one sample more than the component's 2^level-th part.
    const auto part = [&](uint64_t samples) { return level == 0 ? double(samples) : double(samples >> level) + 1; };
    return bandCodeBlocks(part(width), part(height), across, down, double(tilesAcross), double(tilesDown));
  };
  // LL is taken at the deepest level of the fewest resolutions, where it is largest; then three
  // bands per level up to the most levels.
  double total = bands(std::max(fewestResolutions_ - 1, 0));
  for (int level = 1; level <= mostLevels(); ++level) total += 3 * bands(level);
  // Capped at 2^60 so the double converts within range.
  return total >= 0x1p60 ? uint64_t(1) << 60 : uint64_t(total);
}

uint64_t JPEG2000Coding::tier2Bytes(uint64_t codeBlocks) const {
  const auto segments = uint64_t(mostSegments());
  const uint64_t perCodeBlock =
      (uint64_t(layers_) + segments - 1) * chunkBytes + ((segments + 9) / 10 - 1) * 10 * segmentBytes;
  return codeBlocks > UINT64_MAX / perCodeBlock ? UINT64_MAX : codeBlocks * perCodeBlock;
}

std::string JPEG2000Coding::refusal(int precision) const {
  if (smallestCodeBlock() < ImageCodec::minCodeBlockSamples) {
    return "JPEG 2000 code-blocks of " + std::to_string(smallestCodeBlock()) + " samples, under the " +
           std::to_string(ImageCodec::minCodeBlockSamples) + " allowed";
  }
  if (bitPlanes() > precision + ImageCodec::maxBitPlanesOverPrecision) {
    return "JPEG 2000 bands of " + std::to_string(bitPlanes()) + " bit-planes over " + std::to_string(precision) +
           "-bit samples, past the " + std::to_string(precision + ImageCodec::maxBitPlanesOverPrecision) + " allowed";
  }
  // Empty when neither limit is passed.
  return {};
}

// Scod or Scoc at `style`, then SPcod or SPcoc at `parameters`.
bool JPEG2000Coding::readCodingStyle(const Bytes& bytes, size_t style, size_t parameters, size_t end) {
  const auto coding = JPEG2000Segments::readCodingParameters(bytes, style, parameters, end);
  if (!coding) return false;
  // Levels plus one resolutions; the block exponents are stored less 2 in their low four bits.
  addCodingStyle(int(coding->levels) + 1, int(coding->blockWidth & 0x0F) + 2, int(coding->blockHeight & 0x0F) + 2,
                 coding->precincts);
  addCodeBlockStyle(coding->blockStyle);
  return true;
}

// Sqcd or Sqcc at `style` (guard bits, then the style: 0 no quantization, an
// exponent byte per band; 1 derived, one exponent and mantissa for LL; 2
// expounded, one per band), then the bands to `end`.
bool JPEG2000Coding::readQuantization(const Bytes& bytes, size_t style, size_t end) {
  if (style + 1 > end) return false;
  // Low five bits the style, top three the guard bits.
  const int kind = bytes[style] & 0x1F, guardBits = bytes[style] >> 5;
  const size_t width = kind == 0 ? 1 : 2;
  // Derived needs at least LL's two bytes.
  if (kind > 2 || (kind == 1 && style + 3 > end)) return false;
  std::vector<int> exponents;
  // A trailing byte too short for a field, and bands past maxBands, are ignored.
  for (size_t at = style + 1; at + width <= end && exponents.size() < maxBands; at += width) {
    // The exponent is the top five bits of each field's first byte, one byte or two.
    exponents.push_back(bytes[at] >> 3);
  }
  addQuantization(guardBits, exponents, kind == 1);
  return true;
}

bool JPEG2000Coding::readSegments(const Bytes& bytes, size_t at, int components, const std::stop_token& stop) {
  using Segments = JPEG2000Segments;
  // Per-component segments start with its index, whose width depends on the component count.
  const size_t componentIndex = Segments::componentIndexBytes(size_t(components));
  return Segments::walk(bytes, at, stop, [&](const Segments::Segment& segment) {
    const size_t contents = segment.contents, end = segment.end;
    switch (segment.marker) {
      case Segments::codingStyle:  // Scod, then SGcod: progression order, layers, transform
        // SGcod's four bytes follow Scod, so SPcod starts at contents + 5; the layers follow the
        // progression order byte.
        if (!readCodingStyle(bytes, contents, contents + 5, end)) return false;
        addLayers(int(bigEndian(bytes, contents + 2, 2)));
        return true;
      case Segments::componentCodingStyle:
        return readCodingStyle(bytes, contents + componentIndex, contents + componentIndex + 1, end);
      case Segments::quantization: return readQuantization(bytes, contents, end);
      case Segments::componentQuantization: return readQuantization(bytes, contents + componentIndex, end);
      case Segments::regionOfInterest:  // Crgn, Srgn, SPrgn
        if (contents + componentIndex + 2 > end) return false;
        // Srgn follows the index; the shift is the byte after it.
        addRegionShift(bytes[contents + componentIndex + 1]);
        return true;
      default: return true;
    }
  });
}

}  // namespace Quellora::platform::imaging
