#include "platform/imaging/PictureHeader.h"

#include <algorithm>
#include <array>

namespace Quellora::platform::imaging {

namespace {

using Format = PictureHeader::Format;

uint64_t bigEndian(const Bytes& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

bool startsWith(const Bytes& bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<PictureHeader> sized(Format format, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return PictureHeader{format, int64_t(width), int64_t(height)};
}

// Signature, then the IHDR chunk first.
std::optional<PictureHeader> readPNG(const Bytes& bytes) {
  static const std::array<uint8_t, 4> ihdr{'I', 'H', 'D', 'R'};
  if (bytes.size() < 33 || !std::equal(ihdr.begin(), ihdr.end(), bytes.begin() + 12)) return std::nullopt;
  return sized(Format::png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4));
}

bool isFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool hasEndAfter(const Bytes& bytes, size_t from) {
  for (size_t i = from; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  }
  return false;
}

// Segments up to the frame header; a picture without an end marker after its
// scan is cut short (libjpeg would fill the rest with grey).
std::optional<PictureHeader> readJPEG(const Bytes& bytes) {
  std::optional<PictureHeader> frame;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t length = bigEndian(bytes, at + 2, 2);
    if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
    if (isFrameHeader(marker)) {
      if (length < 7) return std::nullopt;
      frame = sized(Format::jpeg, bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2));
      if (!frame) return std::nullopt;
    }
    if (marker == 0xDA) return frame && hasEndAfter(bytes, at + 2 + length) ? frame : std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

// SIZ right after SOC: Xsiz, Ysiz, XOsiz, YOsiz.
std::optional<PictureHeader> readCodeStream(const Bytes& bytes, size_t at) {
  if (at + 24 > bytes.size() || bytes[at] != 0xFF || bytes[at + 1] != 0x4F || bytes[at + 2] != 0xFF ||
      bytes[at + 3] != 0x51) {
    return std::nullopt;
  }
  const uint64_t x = bigEndian(bytes, at + 8, 4);
  const uint64_t y = bigEndian(bytes, at + 12, 4);
  const uint64_t x0 = bigEndian(bytes, at + 16, 4);
  const uint64_t y0 = bigEndian(bytes, at + 20, 4);
  if (x0 >= x || y0 >= y) return std::nullopt;
  return sized(Format::jpeg2000, x - x0, y - y0);
}

// The boxes of a JP2 file up to the code stream box.
std::optional<PictureHeader> readJP2(const Bytes& bytes) {
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    uint64_t length = bigEndian(bytes, at, 4);
    size_t header = 8;
    if (length == 1) {
      if (at + 16 > bytes.size()) return std::nullopt;
      length = bigEndian(bytes, at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = bytes.size() - at;
    }
    if (length < header || length > bytes.size() - at) return std::nullopt;
    if (bigEndian(bytes, at + 4, 4) == 0x6A703263) return readCodeStream(bytes, at + header);  // "jp2c"
    at += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureHeader> PictureHeader::read(const Bytes& bytes) {
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return readPNG(bytes);
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return readJPEG(bytes);
  if (startsWith(bytes, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) return readJP2(bytes);
  if (startsWith(bytes, {0xFF, 0x4F, 0xFF, 0x51})) return readCodeStream(bytes, 0);
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
