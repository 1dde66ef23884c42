#include "platform/imaging/JP2Colour.h"

#include <algorithm>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/JP2Boxes.h"

namespace Quellora::platform::imaging {

namespace {

using Space = JP2Colour::Space;

constexpr uint32_t headerBox = 0x6A703268;      // "jp2h"
constexpr uint32_t colourBox = 0x636F6C72;      // "colr"
constexpr uint32_t paletteBox = 0x70636C72;     // "pclr"
constexpr uint32_t mappingBox = 0x636D6170;     // "cmap"
constexpr uint32_t definitionBox = 0x63646566;  // "cdef"

// The enumerated colour spaces of the JP2 and JPX formats the kit converts.
Space enumeratedSpace(uint32_t space, std::string& name) {
  switch (space) {
    case 16: return Space::rgb;   // sRGB
    case 17: return Space::grey;  // greyscale
    case 18:                      // sYCC
    case 24: return Space::ycc;   // e-YCC
    case 12: name = "CMYK"; break;
    case 14: name = "CIELab"; break;
    default: name = "enumerated colour space " + std::to_string(space); break;
  }
  return Space::unconvertible;
}

// A restricted ICC profile: its header's data colour space (offset 16) says grey or RGB.
Space profileSpace(const Bytes& bytes, size_t profile, size_t end, std::string& name) {
  if (end - profile < 20) {
    name = "an ICC profile cut short";
    return Space::unconvertible;
  }
  const auto signature = uint32_t(bigEndian(bytes, profile + 16, 4));
  if (signature == 0x47524159) return Space::grey;  // "GRAY"
  if (signature == 0x52474220) return Space::rgb;   // "RGB "
  // Its signature is named only when it is printable.
  const std::string named(bytes.begin() + std::ptrdiff_t(profile + 16), bytes.begin() + std::ptrdiff_t(profile + 20));
  const bool printable = std::all_of(named.begin(), named.end(), [](char c) { return c >= ' ' && c <= '~'; });
  name = printable ? "an ICC profile of '" + named + "' data" : "an ICC profile of another colour space";
  return Space::unconvertible;
}

// METH, PREC, APPROX, then EnumCS (method 1) or the profile (method 2). False
// for a box of another method, which a JP2 reader passes over.
bool readColourSpecification(const Bytes& bytes, const JP2Boxes::Box& box, JP2Colour& colour) {
  if (box.end - box.contents < 3) return false;
  const uint8_t method = bytes[box.contents];
  if (method == 1 && box.end - box.contents >= 7) {
    colour.space = enumeratedSpace(uint32_t(bigEndian(bytes, box.contents + 3, 4)), colour.spaceName);
    return true;
  }
  if (method == 2) {
    colour.space = profileSpace(bytes, box.contents + 3, box.end, colour.spaceName);
    return true;
  }
  return false;
}

// NE, NPC, a depth byte per column (bit 7: signed), then the entries.
std::optional<JP2Colour::Palette> readPalette(const Bytes& bytes, const JP2Boxes::Box& box) {
  if (box.end - box.contents < 3) return std::nullopt;
  JP2Colour::Palette palette;
  palette.entries = bigEndian(bytes, box.contents, 2);
  const size_t columns = bytes[box.contents + 2];
  size_t at = box.contents + 3, entryBytes = 0;
  if (palette.entries == 0 || palette.entries > 1024 || columns == 0 || at + columns > box.end) return std::nullopt;
  for (size_t c = 0; c < columns; ++c, ++at) {
    const JP2Colour::Palette::Column column{(bytes[at] & 0x7F) + 1, (bytes[at] & 0x80) != 0};
    if (column.bits > 16) return std::nullopt;
    palette.columns.push_back(column);
    entryBytes += size_t(column.bits + 7) / 8;
  }
  if ((box.end - at) / entryBytes < palette.entries) return std::nullopt;
  for (size_t entry = 0; entry < palette.entries; ++entry) {
    for (const auto& column : palette.columns) {
      const size_t size = size_t(column.bits + 7) / 8;
      const auto value = int64_t(bigEndian(bytes, at, size) & ((uint64_t(1) << column.bits) - 1));
      const int64_t half = int64_t(1) << (column.bits - 1);
      palette.values.push_back(int32_t(column.isSigned && value >= half ? value - 2 * half : value));
      at += size;
    }
  }
  return palette;
}

// CMP, MTYP (0 the component itself, 1 a palette column), PCOL per channel.
bool readMapping(const Bytes& bytes, const JP2Boxes::Box& box, JP2Colour& colour) {
  if (!colour.palette || !colour.channels.empty() || (box.end - box.contents) % 4 != 0) return false;
  for (size_t at = box.contents; at < box.end; at += 4) {
    const uint8_t type = bytes[at + 2], column = bytes[at + 3];
    if (type > 1 || (type == 1 && column >= colour.palette->columns.size())) return false;
    colour.channels.push_back({int(bigEndian(bytes, at, 2)), type == 1 ? int(column) : -1});
  }
  return true;
}

// N, then Cn, Typ and Asoc per channel: at least one, the box holding just them.
bool readDefinitions(const Bytes& bytes, const JP2Boxes::Box& box, JP2Colour& colour) {
  using Type = JP2Colour::Definition::Type;
  if (!colour.definitions.empty() || box.end - box.contents < 2) return false;
  const size_t count = bigEndian(bytes, box.contents, 2);
  if (count == 0 || box.end - box.contents != 2 + 6 * count) return false;
  for (size_t at = box.contents + 2; at < box.end; at += 6) {
    const auto type = bigEndian(bytes, at + 2, 2);
    colour.definitions.push_back({int(bigEndian(bytes, at, 2)), type <= 2 ? Type(type) : Type::unspecified,
                                  int(bigEndian(bytes, at + 4, 2))});
  }
  return true;
}

std::optional<JP2Colour> readHeaderBox(const Bytes& bytes, const JP2Boxes::Box& header) {
  JP2Colour colour;
  bool specified = false;
  JP2Boxes boxes(bytes, header.contents, header.end);
  while (const auto box = boxes.next()) {
    if (box->type == colourBox && !specified) {
      specified = readColourSpecification(bytes, *box, colour);
    } else if (box->type == paletteBox) {
      if (colour.palette || !(colour.palette = readPalette(bytes, *box))) return std::nullopt;
    } else if ((box->type == mappingBox && !readMapping(bytes, *box, colour)) ||
               (box->type == definitionBox && !readDefinitions(bytes, *box, colour))) {
      return std::nullopt;
    }
  }
  if (boxes.isMalformed()) return std::nullopt;
  // A palette is used only through a component mapping.
  if (colour.channels.empty()) colour.palette.reset();
  return colour;
}

}  // namespace

std::optional<JP2Colour> JP2Colour::read(const Bytes& bytes) {
  if (JP2Boxes::isBareCodeStream(bytes)) return JP2Colour{};
  JP2Boxes boxes(bytes, 0, bytes.size());
  while (const auto box = boxes.next()) {
    if (box->type == headerBox) return readHeaderBox(bytes, *box);
    if (box->type == JP2Boxes::codeStreamBox) break;
  }
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
