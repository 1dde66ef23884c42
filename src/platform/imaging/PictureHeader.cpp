/*
 * Learns a picture's format, size, components and bit depth from its header bytes alone, refusing
 * with a reason written to `refusal`. read matches a PNG, JPEG, JP2 or bare JPEG 2000 code stream
 * signature and hands off to one parser. Each parser checks structure against the bytes it has and
 * builds the header through sized, which rejects a zero side. The JPEG parser walks every segment
 * and scan to the end marker, counting scans. The JPEG 2000 parser reads SIZ, coding segments and
 * code-block counts, then packet headers only when limitRefusal is empty and decodingBytes fits
 * the budget.
 */
#include "platform/imaging/PictureHeader.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JP2Boxes.h"
#include "platform/imaging/JPEG2000Decoder.h"

namespace Quellora::platform::imaging {

namespace {

using Format = PictureHeader::Format;

// A prefix longer than the bytes fails before std::equal could read past them.
bool startsWith(const Bytes& bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Cap on a JPEG 2000 picture's tile grid; more tiles are refused before any coding segment is
// read.
constexpr uint64_t maxTiles = 4096;

// Absent, with `refusal` set to `reason`.
std::nullopt_t refused(std::string& refusal, std::string reason) {
  // Returning std::nullopt_t lets every parser write `return refused(...)` whatever optional type
  // it returns.
  refusal = std::move(reason);
  return std::nullopt;
}

std::optional<PictureHeader> sized(Format format, uint64_t width, uint64_t height, int components, int bits,
                                   std::string& refusal) {
  // Every header built in this file passes through this check, so limitRefusal can divide by
  // height.
  if (width == 0 || height == 0) {
    return refused(refusal, "its header gives " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return PictureHeader{format, int64_t(width), int64_t(height), components, bits};
}

// The bit depths PNG allows for each colour type.
bool isPNGDepth(uint8_t colourType, uint8_t depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// Signature, then the IHDR chunk first: width, height, bit depth, colour type.
std::optional<PictureHeader> readPNG(const Bytes& bytes, std::string& refusal) {
  static const std::array<uint8_t, 4> ihdr{'I', 'H', 'D', 'R'};
  // 33 bytes is the 8-byte signature plus IHDR's length (4), type (4), 13 data bytes and CRC (4);
  // the type must sit at offset 12, so IHDR must be the first chunk, with width at 16 and height
  // at 20.
  if (bytes.size() < 33 || !std::equal(ihdr.begin(), ihdr.end(), bytes.begin() + 12)) {
    return refused(refusal, "its PNG header is cut short or malformed");
  }
  // Offsets 24 and 25 are IHDR's bit depth and colour type.
  const uint8_t depth = bytes[24], colourType = bytes[25];
  if (!isPNGDepth(colourType, depth)) {
    return refused(refusal, "its PNG header gives colour type " + std::to_string(colourType) + " at " +
                                std::to_string(depth) + " bits, which PNG does not have");
  }
  // Palette samples come out as 8-bit colours.
  return sized(Format::png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4), colourType == 0 ? 1 : 4,
               colourType == 3 ? 8 : depth, refusal);
}

// The frames libjpeg decodes: baseline, extended and progressive, Huffman or arithmetic coded.
bool isFrameHeader(uint8_t marker) {
  return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// The markers libjpeg reads a segment after: frame headers, tables (DHT, DAC,
// DQT), SOS, DNL, DRI, APPn and COM. It refuses every other marker but the
// ones that stand alone, and skips FF 00 as stuffing to read what follows.
bool isSegment(uint8_t marker) {
  switch (marker) {
    case 0xC4:
    case 0xCC:
    case 0xDA:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xFE: return true;
    default: return isFrameHeader(marker) || (marker >= 0xE0 && marker <= 0xEF);
  }
}

// Entropy-coded data ends at the first marker other than a stuffed 0xFF
// (FF 00), a fill byte or a restart marker.
size_t afterEntropyCodedData(const Bytes& bytes, size_t at) {
  // Example: in FF 00 … FF D3 … FF FF D9, the stuffed byte and the restart marker are passed, the
  // first FF of the pair is passed because its follower is FF, and the scan ends at the FF before
  // D9.
  for (; at + 1 < bytes.size(); ++at) {
    const uint8_t next = bytes[at + 1];
    if (bytes[at] == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
  }
  // With no marker left, the whole rest counts as scan data, so readJPEG's loop ends and the
  // picture is refused as cut short.
  return bytes.size();
}

// Every segment and scan up to the end marker: the frame header gives the
// size, and the scans are counted. A picture cut short before its end marker
// is refused (libjpeg would fill the rest with grey).
std::optional<PictureHeader> readJPEG(const Bytes& bytes, std::string& refusal) {
  const std::string malformed = "its JPEG segments are malformed";
  std::optional<PictureHeader> frame;
  int scans = 0;
  // Starts past SOI (FF D8), which read has already matched.
  size_t at = 2;
  while (at + 2 <= bytes.size()) {
    if (bytes[at] != 0xFF) return refused(refusal, malformed);
    const uint8_t marker = bytes[at + 1];
    // FF FF is fill before a marker: stepping one byte lets the last FF lead the marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9) break;
    // TEM (01) and the restart markers stand alone, with no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (!isSegment(marker) || at + 4 > bytes.size()) return refused(refusal, malformed);
    // The length counts its own two bytes but not the marker's, hence at + 2 + length.
    const size_t length = bigEndian(bytes, at + 2, 2);
    if (length < 2 || at + 2 + length > bytes.size()) return refused(refusal, malformed);
    if (isFrameHeader(marker)) {
      // P, Y, X, Nf, then three bytes per component; only 8-bit grey, colour or CMYK is read.
      if (frame || length < 8) return refused(refusal, malformed);
      // From the marker: precision at +4, height at +5, width at +7, component count at +9.
      const uint8_t components = bytes[at + 9];
      if (bytes[at + 4] != 8 || (components != 1 && components != 3 && components != 4)) {
        return refused(refusal, "its JPEG frame has " + std::to_string(components) + " components of " +
                                    std::to_string(bytes[at + 4]) + " bits: 8-bit grey, colour or CMYK is read");
      }
      // Each component takes three bytes after the eight-byte fixed part, so three components need
      // a length of at least 17.
      if (length < 8 + 3 * size_t(components)) return refused(refusal, malformed);
      frame = sized(Format::jpeg, bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2), components, 8, refusal);
      if (!frame) return std::nullopt;
    }
    at += 2 + length;
    // The entropy-coded data after SOS has no length of its own, so the walk skips to the next
    // real marker; an SOS before any frame header is malformed.
    if (marker == 0xDA) {
      if (!frame) return refused(refusal, malformed);
      ++scans;
      at = afterEntropyCodedData(bytes, at);
    }
  }
  // The loop gets here at the end marker, where at + 2 still fits, or by running out of bytes,
  // which means the end marker was never found.
  if (!frame || scans == 0 || at + 2 > bytes.size()) return refused(refusal, "its JPEG data is cut short");
  frame->scans = scans;
  return frame;
}

// Tiles along one axis, counted from the tile grid's origin rather than the image's.
uint64_t tilesAcross(uint64_t end, uint64_t tileOrigin, uint64_t tileSize) { return ceilingOf(end - tileOrigin, tileSize); }

// SIZ right after SOC: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz,
// XTOsiz, YTOsiz, Csiz, then Ssiz, XRsiz, YRsiz per component.
std::optional<PictureHeader> readCodeStream(const Bytes& bytes, size_t at, const std::stop_token& stop,
                                            std::string& refusal, uint64_t budget) {
  const std::string malformed = "its JPEG 2000 size segment (SIZ) is cut short or malformed";
  // 42 bytes reach past Csiz: SOC and SIZ markers (4), Lsiz and Rsiz (4), eight 4-byte sizes (32)
  // and Csiz (2), so the per-component bytes start at at + 42.
  if (at + 42 > bytes.size() || bytes[at] != 0xFF || bytes[at + 1] != 0x4F || bytes[at + 2] != 0xFF ||
      bytes[at + 3] != 0x51) {
    return refused(refusal, malformed);
  }
  const uint64_t x = bigEndian(bytes, at + 8, 4);
  const uint64_t y = bigEndian(bytes, at + 12, 4);
  const uint64_t x0 = bigEndian(bytes, at + 16, 4);
  const uint64_t y0 = bigEndian(bytes, at + 20, 4);
  const uint64_t tileWidth = bigEndian(bytes, at + 24, 4);
  const uint64_t tileHeight = bigEndian(bytes, at + 28, 4);
  const uint64_t tileX0 = bigEndian(bytes, at + 32, 4);
  const uint64_t tileY0 = bigEndian(bytes, at + 36, 4);
  const auto components = int(bigEndian(bytes, at + 40, 2));
  if (components > 4) {
    return refused(refusal, std::to_string(components) + " JPEG 2000 components, past the 4 the decoder reads");
  }
  // Lsiz must equal 38 plus three bytes per component, the image area must start inside its
  // extent, and the first tile must cover the image origin.
  if (x0 >= x || y0 >= y || components < 1 || bigEndian(bytes, at + 4, 2) != 38 + 3 * uint64_t(components) ||
      at + 42 + 3 * size_t(components) > bytes.size() || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 ||
      tileY0 > y0 || tileX0 + tileWidth <= x0 || tileY0 + tileHeight <= y0) {
    return refused(refusal, malformed);
  }
  // The tile count is refused before any coding segment or packet header is read.
  if (const uint64_t tiles = tilesAcross(x, tileX0, tileWidth) * tilesAcross(y, tileY0, tileHeight); tiles > maxTiles) {
    return refused(refusal, std::to_string(tiles) + " JPEG 2000 tiles, past the " + std::to_string(maxTiles) + " allowed");
  }
  int bits = 0;
  for (int c = 0; c < components; ++c) {
    const size_t component = at + 42 + 3 * size_t(c);
    // Zero XRsiz or YRsiz is refused here, before those values reach ceilingOf below.
    if (bytes[component + 1] == 0 || bytes[component + 2] == 0) return refused(refusal, malformed);
    // Ssiz's low seven bits hold the depth minus one, its top bit marks signed samples: 0x07 gives
    // 8 bits, 0x8F gives 16.
    bits = std::max(bits, (bytes[component] & 0x7F) + 1);
  }
  if (bits > 16) {
    return refused(refusal, std::to_string(bits) + "-bit JPEG 2000 samples, past the 16 bits the decoder reads");
  }
  auto header = sized(Format::jpeg2000, x - x0, y - y0, components, bits, refusal);
  if (!header) return std::nullopt;
  // Coding segments start right after SIZ, whose length Lsiz is counted from at + 4.
  if (!header->coding.readSegments(bytes, at + 4 + bigEndian(bytes, at + 4, 2), components, stop)) {
    return refused(refusal, JPEG2000Coding::malformedSegments);
  }
  const uint64_t across = tilesAcross(x, tileX0, tileWidth), down = tilesAcross(y, tileY0, tileHeight);
  for (int c = 0; c < components; ++c) {  // XRsiz, YRsiz
    const uint64_t dx = bytes[at + 43 + 3 * size_t(c)], dy = bytes[at + 44 + 3 * size_t(c)];
    // Each component's extent is taken in its own subsampled grid, and its code blocks are added
    // over all tiles.
    header->codeBlocks += header->coding.codeBlocks(ceilingOf(x, dx) - ceilingOf(x0, dx),
                                                    ceilingOf(y, dy) - ceilingOf(y0, dy), across, down);
  }
  // The decoder's bands hold at least a band's pixels' worth of rows each.
  constexpr uint64_t bandPixels = JPEG2000Decoder::defaultBandPixels;
  if (across * down == 1 && (x - x0) * (y - y0) > 2 * bandPixels) {
    // A single tile larger than two bands is decoded band by band, so its tier-2 data is counted
    // once per band; rows per band are bandPixels divided by the width, at least one, making
    // tier2Copies the band count.
    header->tier2Copies = ceilingOf(y - y0, std::max<uint64_t>(bandPixels / (x - x0), 1));
  }
  // The packet headers of a picture its header alone refuses are never read.
  if (header->limitRefusal().empty() && header->decodingBytes() <= budget) {
    JPEG2000Grid grid{uint32_t(x0),    uint32_t(y0),         uint32_t(x),          uint32_t(y),
                      uint32_t(tileX0), uint32_t(tileY0),     uint32_t(tileWidth),  uint32_t(tileHeight),
                      uint32_t(across), uint32_t(down),       {}};
    for (int c = 0; c < components; ++c) {
      grid.subsampling.emplace_back(bytes[at + 43 + 3 * size_t(c)], bytes[at + 44 + 3 * size_t(c)]);
    }
    // The step cap is divided by the copies so that progressionSteps, which multiplies by
    // tier2Copies, stays within maxProgressionSteps.
    header->packets = JPEG2000Packets::read(bytes, at, grid, header->coding, stop,
                                            ImageCodec::maxProgressionSteps / header->tier2Copies);
  }
  return header;
}

std::optional<PictureHeader> readJP2(const Bytes& bytes, const std::stop_token& stop, std::string& refusal,
                                     uint64_t budget) {
  // The code stream's offset within bytes, which readCodeStream expects at SOC.
  const auto codeStream = JP2Boxes::codeStream(bytes);
  if (!codeStream) return refused(refusal, "its JP2 boxes hold no code stream");
  return readCodeStream(bytes, *codeStream, stop, refusal, budget);
}

}  // namespace

uint64_t PictureHeader::decodingBytes() const {
  const uint64_t sampleBytes = bitsPerSample > 8 ? 2 : 1;
  uint64_t channels = uint64_t(components), working = 0;
  switch (format) {
    case Format::png: break;
    case Format::jpeg:
      channels = components == 1 ? 1 : 3;
      working = 2 * uint64_t(components);
      break;
    case Format::jpeg2000: working = 8 * uint64_t(components); break;
  }
  // Per pixel: the decoder's working bytes, the samples, one more byte per channel for wide
  // samples, and 4 for the BGRA result. Example: an 8-bit colour JPEG has working 6, channels 3,
  // sample bytes 1, so 6 + 3 + 0 + 4 = 13; a 16-bit RGBA PNG gives 0 + 8 + 4 + 4 = 16.
  const uint64_t perPixel = working + channels * sampleBytes + (sampleBytes > 1 ? channels : 0) + 4;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);  // each side below 2^32
  // Overflow saturates at UINT64_MAX, so a budget comparison refuses rather than wrapping round.
  if (pixels > UINT64_MAX / perPixel) return UINT64_MAX;
  const uint64_t tier2 = tier2Bytes();
  return pixels * perPixel > UINT64_MAX - tier2 ? UINT64_MAX : pixels * perPixel + tier2;
}

uint64_t PictureHeader::tier2Bytes() const {
  // The larger of the estimate from code-block counts and the measure from read packet headers,
  // when there are any.
  const uint64_t copy = std::max(coding.tier2Bytes(codeBlocks), packets ? packets->tier2Bytes : 0);
  return copy > UINT64_MAX / tier2Copies ? UINT64_MAX : copy * tier2Copies;
}

std::string PictureHeader::limitRefusal() const {
  // Dividing rather than multiplying keeps two 32-bit-range sides from overflowing; height is
  // never zero, as sized refuses it.
  if (width > ImageCodec::maxPixels / height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, past the " +
           std::to_string(ImageCodec::maxPixels) + " allowed";
  }
  if (scans > ImageCodec::maxScans) {
    return std::to_string(scans) + " JPEG scans, past the " + std::to_string(ImageCodec::maxScans) + " allowed";
  }
  // For JPEG 2000 the coding's own refusal decides; other formats pass with an empty string.
  return format == Format::jpeg2000 ? coding.refusal(bitsPerSample) : std::string();
}

uint64_t PictureHeader::progressionSteps() const {
  // Zero when packet headers were not read.
  const uint64_t walk = packets ? packets->progressionSteps : 0;
  return walk > UINT64_MAX / tier2Copies ? UINT64_MAX : walk * tier2Copies;
}

std::optional<PictureHeader> PictureHeader::read(const Bytes& bytes, const std::stop_token& stop, std::string& refusal,
                                                 uint64_t budget) {
  // Checked in order: the PNG signature, SOI followed by a marker's FF, the JP2 signature box,
  // then a bare code stream opening with SOC and SIZ.
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return readPNG(bytes, refusal);
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return readJPEG(bytes, refusal);
  if (startsWith(bytes, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) {
    return readJP2(bytes, stop, refusal, budget);
  }
  if (startsWith(bytes, {0xFF, 0x4F, 0xFF, 0x51})) return readCodeStream(bytes, 0, stop, refusal, budget);
  return refused(refusal, "it is no PNG, JPEG or JPEG 2000 picture");
}

}  // namespace Quellora::platform::imaging
