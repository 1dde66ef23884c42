#include "platform/imaging/JPEG2000Segments.h"

#include <algorithm>
#include <optional>

#include "platform/imaging/BigEndian.h"

namespace Quellora::platform::imaging {

namespace {

using Segments = JPEG2000Segments;

// How OpenJPEG takes a marker in the main header: a segment it reads, one it
// refuses there, or one it does not know.
enum class MainHeaderMarker { read, refused, unknown };

MainHeaderMarker mainHeaderMarker(uint64_t marker) {
  switch (marker) {
    case Segments::startOfTilePart:
    case Segments::codingStyle:
    case Segments::componentCodingStyle:
    case Segments::quantization:
    case Segments::componentQuantization:
    case Segments::regionOfInterest:
    case Segments::progressionChange:
    case Segments::packedMainHeaders:
    case 0xFF55:  // TLM
    case 0xFF57:  // PLM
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
    case Segments::packedTileHeaders:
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

bool JPEG2000Segments::walk(const Bytes& bytes, size_t at, const std::stop_token& stop,
                            const std::function<bool(const Segment&)>& read) {
  bool inMainHeader = true, inTilePart = false;
  size_t tilePartEnd = 0;
  while (at + 4 <= bytes.size()) {
    if (stop.stop_requested()) return false;
    const auto marker = uint16_t(bigEndian(bytes, at, 2));
    if (inMainHeader && mainHeaderMarker(marker) != MainHeaderMarker::read) {
      const auto next = mainHeaderMarker(marker) == MainHeaderMarker::unknown ? nextKnownMarker(bytes, at) : std::nullopt;
      if (!next) return false;
      at = *next;
      continue;
    }
    if (marker == endOfCodeStream) break;
    // Past a tile-part's data comes the next one's SOT: OpenJPEG refuses anything else there, once it has
    // decoded the tile.
    if (!inMainHeader && !inTilePart && marker != startOfTilePart) return false;
    if (marker == startOfData) {  // the tile-part's data, to its end (Psot 0: the rest)
      if (!inTilePart) break;
      if (tilePartEnd != 0 && at + 2 > tilePartEnd) return false;
      if (!read({marker, at + 2, tilePartEnd == 0 ? bytes.size() : std::min(tilePartEnd, bytes.size())})) {
        return false;
      }
      if (tilePartEnd == 0) break;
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
    }
    if (!read({marker, at + 4, end})) return false;
    at = end;
  }
  return true;
}

auto JPEG2000Segments::readCodingParameters(const Bytes& bytes, size_t style, size_t parameters, size_t end)
    -> std::optional<CodingParameters> {
  if (parameters + 5 > end) return std::nullopt;
  const uint32_t levels = bytes[parameters];
  const size_t precincts = (bytes[style] & 0x01) != 0 ? size_t(levels) + 1 : 0;
  if (levels > 32 || parameters + 5 + precincts > end) return std::nullopt;
  return CodingParameters{levels,
                          bytes[parameters + 1],
                          bytes[parameters + 2],
                          bytes[parameters + 3],
                          bytes[parameters + 4],
                          std::span(bytes).subspan(parameters + 5, precincts),
                          parameters + 5 + precincts == end};
}

}  // namespace Quellora::platform::imaging
