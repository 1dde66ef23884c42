#include "platform/imaging/JPEG2000Coding.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/ImageCodec.h"

namespace Quellora::platform::imaging {

namespace {

constexpr uint64_t endOfCodeStream = 0xFFD9, startOfData = 0xFF93, startOfTilePart = 0xFF90;
constexpr uint64_t codingStyle = 0xFF52, componentCodingStyle = 0xFF53;
constexpr uint64_t quantization = 0xFF5C, componentQuantization = 0xFF5D, regionOfInterest = 0xFF5E;

// How OpenJPEG takes a marker in the main header: a segment it reads, one it
// refuses there, or one it does not know.
enum class MainHeaderMarker { read, refused, unknown };

MainHeaderMarker mainHeaderMarker(uint64_t marker) {
  switch (marker) {
    case startOfTilePart:
    case codingStyle:
    case componentCodingStyle:
    case quantization:
    case componentQuantization:
    case regionOfInterest:
    case 0xFF5F:  // POC
    case 0xFF55:  // TLM
    case 0xFF57:  // PLM
    case 0xFF60:  // PPM
    case 0xFF63:  // CRG
    case 0xFF64:  // COM
    case 0xFF74:  // MCT
    case 0xFF75:  // MCC
    case 0xFF77:  // MCO
    case 0xFF78:  // CBD
    case 0xFF50:  // CAP
    case 0xFF59:  // CPF
      return MainHeaderMarker::read;
    case 0xFF51:  // SIZ
    case 0xFF58:  // PLT
    case 0xFF61:  // PPT
    case 0xFF91:  // SOP
      return MainHeaderMarker::refused;
    default: return marker < 0xFF00 ? MainHeaderMarker::refused : MainHeaderMarker::unknown;
  }
}

// Past a main header marker it does not know, OpenJPEG takes the next two
// bytes, and every two after them, for a marker until it finds one it knows,
// whatever the unknown segment's length says: where that one is.
std::optional<size_t> nextKnownMarker(const Bytes& bytes, size_t at) {
  for (at += 2; at + 2 <= bytes.size(); at += 2) {
    const auto known = mainHeaderMarker(bigEndian(bytes, at, 2));
    if (known == MainHeaderMarker::read) return at;
    if (known == MainHeaderMarker::refused && bytes[at] == 0xFF) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void JPEG2000Coding::addCodingStyle(int resolutions, int width, int height, std::span<const uint8_t> precincts) {
  fewestResolutions_ = fewestResolutions_ == 0 ? resolutions : std::min(fewestResolutions_, resolutions);
  mostResolutions_ = std::max(mostResolutions_, resolutions);
  for (int r = 0; r < resolutions; ++r) {
    const int sizes = precincts.empty() ? 0xFF : precincts[size_t(r)];
    const int shrink = r == 0 ? 0 : 1;
    const int across = std::max(std::min(width, (sizes & 0x0F) - shrink), 0);
    const int down = std::max(std::min(height, (sizes >> 4) - shrink), 0);
    smallestCodeBlockExponent_ = std::min(smallestCodeBlockExponent_, across + down);
    smallestWidthExponent_ = std::min(smallestWidthExponent_, across);
    smallestHeightExponent_ = std::min(smallestHeightExponent_, down);
  }
}

void JPEG2000Coding::addLayers(int layers) { layers_ = std::max(layers_, layers); }

void JPEG2000Coding::addQuantization(int guardBits, std::span<const int> exponents, bool derived) {
  mostGuardBits_ = std::max(mostGuardBits_, guardBits);
  for (size_t band = 0; band < maxBands; ++band) {
    int exponent = 0;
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
    const int level = std::max(fewestResolutions_ - std::max(resolution, 1), 0);
    if (bandExponents_[band] > 0) most = std::max(most, bandExponents_[band] + mostGuardBits_ - 1 - level);
  }
  return most + regionShift_;
}

int JPEG2000Coding::mostLevels() const { return std::max(mostResolutions_ - 1, 0); }

namespace {

// The most code-blocks of `across` x `down` samples (powers of two) in a band
// of at most `width` x `height` samples over all tiles: in each tile the band's
// part starts and ends anywhere on the grid of code-blocks, a partial one at
// each end. The parts of a row of tiles add up to the band's width.
double bandCodeBlocks(double width, double height, double across, double down, double tilesAcross, double tilesDown) {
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
  double total = bands(std::max(fewestResolutions_ - 1, 0));
  for (int level = 1; level <= mostLevels(); ++level) total += 3 * bands(level);
  return total >= 0x1p60 ? uint64_t(1) << 60 : uint64_t(total);
}

uint64_t JPEG2000Coding::tier2Bytes(uint64_t codeBlocks) const {
  const uint64_t perCodeBlock = uint64_t(layers_) * chunkBytes;
  return codeBlocks > UINT64_MAX / perCodeBlock ? UINT64_MAX : codeBlocks * perCodeBlock;
}

bool JPEG2000Coding::isWithinLimits(int precision) const {
  return smallestCodeBlock() >= ImageCodec::minCodeBlockSamples &&
         bitPlanes() <= precision + ImageCodec::maxBitPlanesOverPrecision;
}

// Scod or Scoc at `style`, then SPcod or SPcoc at `parameters`: decomposition
// levels, code-block width and height (exponents less 2), code-block style,
// transform, and with precincts (Scod bit 0) a size byte per resolution.
bool JPEG2000Coding::readCodingStyle(const Bytes& bytes, size_t style, size_t parameters, size_t end) {
  if (parameters + 5 > end) return false;
  const int levels = bytes[parameters];
  const bool precincts = bytes[style] & 0x01;
  if (levels > 32 || (precincts && parameters + 5 + size_t(levels) + 1 > end)) return false;
  const auto sizes = std::span(bytes).subspan(parameters + 5, precincts ? size_t(levels) + 1 : 0);
  addCodingStyle(levels + 1, (bytes[parameters + 1] & 0x0F) + 2, (bytes[parameters + 2] & 0x0F) + 2, sizes);
  return true;
}

// Sqcd or Sqcc at `style` (guard bits, then the style: 0 no quantization, an
// exponent byte per band; 1 derived, one exponent and mantissa for LL; 2
// expounded, one per band), then the bands to `end`.
bool JPEG2000Coding::readQuantization(const Bytes& bytes, size_t style, size_t end) {
  if (style + 1 > end) return false;
  const int kind = bytes[style] & 0x1F, guardBits = bytes[style] >> 5;
  const size_t width = kind == 0 ? 1 : 2;
  if (kind > 2 || (kind == 1 && style + 3 > end)) return false;
  std::vector<int> exponents;
  for (size_t at = style + 1; at + width <= end && exponents.size() < maxBands; at += width) {
    exponents.push_back(bytes[at] >> 3);
  }
  addQuantization(guardBits, exponents, kind == 1);
  return true;
}

bool JPEG2000Coding::readSegments(const Bytes& bytes, size_t at, int components, const std::stop_token& stop) {
  // Ccoc is one byte for up to 256 components.
  const size_t componentIndex = components > 256 ? 2 : 1;
  bool inMainHeader = true, inTilePart = false;
  size_t tilePartEnd = 0;
  while (at + 4 <= bytes.size()) {
    if (stop.stop_requested()) return false;
    const uint64_t marker = bigEndian(bytes, at, 2);
    if (inMainHeader && mainHeaderMarker(marker) != MainHeaderMarker::read) {
      const auto next = mainHeaderMarker(marker) == MainHeaderMarker::unknown ? nextKnownMarker(bytes, at) : std::nullopt;
      if (!next) return false;
      at = *next;
      continue;
    }
    if (marker == endOfCodeStream) break;
    if (marker == startOfData) {  // the tile-part's data, to its end (Psot 0: the rest)
      if (!inTilePart || tilePartEnd == 0) break;
      if (at + 2 > tilePartEnd) return false;
      at = tilePartEnd;
      inTilePart = false;
      continue;
    }
    if ((marker >> 8) != 0xFF) return false;
    const size_t length = bigEndian(bytes, at + 2, 2);
    const size_t end = at + 2 + length;
    if (length < 2 || end > bytes.size()) return false;
    if (marker == startOfTilePart) {  // Lsot, Isot, Psot, TPsot, TNsot
      if (inTilePart || length != 10) return false;
      const uint64_t partLength = bigEndian(bytes, at + 6, 4);
      if (partLength != 0 && partLength < 14) return false;
      tilePartEnd = partLength == 0 ? 0 : at + partLength;
      inMainHeader = false;
      inTilePart = true;
    } else if (marker == codingStyle) {  // Scod, then SGcod: progression order, layers, transform
      if (!readCodingStyle(bytes, at + 4, at + 9, end)) return false;
      addLayers(int(bigEndian(bytes, at + 6, 2)));
    } else if (marker == componentCodingStyle &&
               !readCodingStyle(bytes, at + 4 + componentIndex, at + 5 + componentIndex, end)) {
      return false;
    } else if (marker == quantization && !readQuantization(bytes, at + 4, end)) {
      return false;
    } else if (marker == componentQuantization && !readQuantization(bytes, at + 4 + componentIndex, end)) {
      return false;
    } else if (marker == regionOfInterest) {  // Crgn, Srgn, SPrgn
      if (at + 6 + componentIndex > end) return false;
      addRegionShift(bytes[at + 5 + componentIndex]);
    }
    at = end;
  }
  return true;
}

}  // namespace Quellora::platform::imaging
