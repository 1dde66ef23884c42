#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <utility>
#include <vector>

#include "platform/imaging/JPEG2000Coding.h"
#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// The reference grid of a code stream (SIZ), as OpenJPEG read it.
struct JPEG2000Grid {
  uint32_t x0, y0, x1, y1;  // the picture
  uint32_t tileX0, tileY0, tileWidth, tileHeight, tilesAcross, tilesDown;
  std::vector<std::pair<uint32_t, uint32_t>> subsampling;  // of each component, across and down
};

// What the packet headers of a JPEG 2000 code stream announce of its
// code-blocks, read as OpenJPEG's tier 2 reads them: the packets of each tile
// in its progression, tile after tile in the order OpenJPEG decodes them, from
// its tile-parts' data joined (or their headers from its PPT segments, or from
// the PPM segments, read on from one tile to the next), each code-block's
// coding passes added up over them.
// OpenJPEG keeps a segment record and a data chunk for each segment those
// passes open, whatever the bit-planes allow.
class JPEG2000Packets {
 public:
  // Whether no code-block of the code stream from `codeStream` (SOC) on
  // `grid` is given more coding passes than its bit-planes allow
  // (JPEG2000Coding::codeBlockBitPlanes of its band, less the zero bit-planes
  // its first packet announces): then what tier 2 keeps stays within
  // `coding`'s JPEG2000Coding::tier2Bytes. False as well where its main
  // header does not end at `firstTilePart` (where OpenJPEG found the first
  // SOT), for packet headers or data tier 2 refuses, for what
  // JPEG2000Tiles::read refuses, where tier 2 would read on in the PPM
  // headers from elsewhere than where a tile's runs begin, and once `stop` is
  // requested. Linear in the code stream and in its tiles' packets.
  static bool areWithinBitPlanes(const Bytes& bytes, size_t codeStream, size_t firstTilePart, const JPEG2000Grid& grid,
                                 const JPEG2000Coding& coding, const std::stop_token& stop);
};

}  // namespace Quellora::platform::imaging
