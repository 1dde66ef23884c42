#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// How a component of a tile is coded (COD, COC), as OpenJPEG keeps it.
struct JPEG2000ComponentCoding {
  uint32_t resolutions = 0;
  uint32_t blockWidth = 0, blockHeight = 0;  // exponents
  int blockStyle = 0;
  std::array<uint32_t, 33> precinctWidths{}, precinctHeights{};  // exponents, by resolution; without sizes 15
};

// A progression change (POC): the packets of layers below `layerEnd`, of
// resolutions from `firstResolution` below `resolutionEnd` and of components
// from `firstComponent` below `componentEnd`, in `order`.
struct JPEG2000ProgressionChange {
  uint32_t firstResolution, firstComponent, layerEnd, resolutionEnd, componentEnd, order;
};

// What OpenJPEG's tier 2 reads of a tile: its coding, its packet headers when
// they are packed in its tile-part headers (PPT), and its tile-parts' data.
struct JPEG2000Tile {
  int style = 0;  // Scod: 0x02 SOP before each packet, 0x04 EPH after each packet header
  uint32_t order = 0;  // LRCP, RLCP, RPCL, PCRL, CPRL; past CPRL unknown
  uint32_t layers = 0;
  std::vector<JPEG2000ComponentCoding> components;
  std::vector<JPEG2000ProgressionChange> changes;
  std::optional<Bytes> packedHeaders;  // the PPT segments' in the order of their index
  Bytes data;
  int lastPart = -1;    // TPsot of the last tile-part read
  uint32_t parts = 0;   // as OpenJPEG counts them from TNsot, when a tile-part gives it
  int lastPacked = -1;  // Zppt of the last PPT segment read
};

// The tiles of a code stream as OpenJPEG's tier 2 meets them: the main
// header's coding, and each tile's changes to it in its tile-part headers.
struct JPEG2000Tiles {
  std::vector<JPEG2000Tile> tiles;
  std::optional<Bytes> packedHeaders;  // the PPM segments' packet headers, without their lengths (Nppm)
  size_t mainHeaderEnd = 0;  // where the first SOT is

  // The tiles of the code stream from `codeStream` (SOC) of `components`
  // components in `tileCount` tiles, read as OpenJPEG reads them
  // (JPEG2000Segments::walk). Absent for segments OpenJPEG refuses, and for
  // what it would read otherwise than here: COD or COC past a tile's first
  // tile-part, tile-parts out of order or past a tile's count, PPT
  // segments out of order, PPM segments with more than one tile. Absent as
  // well once `stop` is requested.
  static std::optional<JPEG2000Tiles> read(const Bytes& bytes, size_t codeStream, uint32_t components,
                                           uint32_t tileCount, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
