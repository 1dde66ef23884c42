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
  std::optional<Bytes> packedHeaders;  // its PPT segments' packet headers, joined in the order of their index (Zppt)
  size_t packedFrom = 0;  // where the runs of its tile-parts begin in JPEG2000Tiles::packedHeaders (PPM)
  Bytes data;
  int lastPart = -1;   // TPsot of the last tile-part read
  uint32_t parts = 0;  // as OpenJPEG counts them from TNsot, when a tile-part gives it

  // Whether OpenJPEG has every part it counts: it decodes the tile then.
  bool hasItsParts() const { return parts != 0 && lastPart + 1 == int(parts); }
};

// The tiles of a code stream as OpenJPEG's tier 2 meets them: the main
// header's coding, and each tile's changes to it in its tile-part headers.
struct JPEG2000Tiles {
  std::vector<JPEG2000Tile> tiles;
  // The tiles OpenJPEG may decode, in its order: each once it has every part
  // it counts; then, after the last tile-part, by index, those it has only
  // some parts of, from the tile where it starts looking for them (the first
  // tile, where EOC follows the last tile-part).
  std::vector<uint32_t> order;
  // The PPM segments' packet headers, joined in the order of their index
  // (Zppm) without their lengths (Nppm): a run for each tile-part, in the
  // code stream's order. OpenJPEG's tier 2 reads them on from one tile to
  // the next, in `order`.
  std::optional<Bytes> packedHeaders;
  size_t mainHeaderEnd = 0;  // where the first SOT is

  // The tiles of the code stream from `codeStream` (SOC) of `components`
  // components in `tileCount` tiles, read as OpenJPEG reads them
  // (JPEG2000Segments::walk): PPT segments in the order of their index, PPM
  // segments too, over any number of tiles. Absent for segments OpenJPEG
  // refuses (a PPT or PPM index given twice, PPM runs ending past their
  // segments, among them), and for what it would read otherwise than the
  // code stream says: COD or COC past a tile's first tile-part, tile-parts
  // out of order or past a tile's count, and PPM runs of a tile that do not
  // come after those of the tiles OpenJPEG decodes before it. Absent as well
  // once `stop` is requested.
  static std::optional<JPEG2000Tiles> read(const Bytes& bytes, size_t codeStream, uint32_t components,
                                           uint32_t tileCount, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
