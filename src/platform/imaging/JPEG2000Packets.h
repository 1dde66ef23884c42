#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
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
// coding passes in the segments its style cuts them into. OpenJPEG keeps a
// segment record and a data chunk for each segment those passes open,
// whatever the bit-planes allow; its tier 1 decodes no pass past them.
class JPEG2000Packets {
 public:
  struct Count {
    // What tier 2 keeps of the code-blocks over every layer: a data chunk
    // (JPEG2000Coding::chunkBytes) for each segment a packet gives passes
    // to, and past the first ten segment records of a code-block, ten more
    // (JPEG2000Coding::segmentBytes each) at a time.
    uint64_t tier2Bytes = 0;
    // OpenJPEG's own progression walks of the tiles with data (JPEG2000Progression::openJpegSteps).
    uint64_t progressionSteps = 0;
    size_t mainHeaderEnd = 0;  // where the first SOT is
  };

  // The count of the code stream from `codeStream` (SOC) on `grid`, coded as
  // `coding` says. Absent (unreadable) for packet headers or data tier 2
  // refuses, for a zero bit-plane count past a band's bit-planes
  // (JPEG2000Coding::codeBlockBitPlanes), for what JPEG2000Tiles::read
  // refuses, where tier 2 would read on in the PPM headers from elsewhere
  // than where a tile's runs begin; and once `stop` is requested. Linear in
  // the code stream and in its tiles' packets. Once the progression steps
  // pass `mostSteps`, no tile after is read or counted.
  static std::optional<Count> read(const Bytes& bytes, size_t codeStream, const JPEG2000Grid& grid,
                                   const JPEG2000Coding& coding, const std::stop_token& stop,
                                   uint64_t mostSteps = UINT64_MAX);
  // Why OpenJPEG's progression walks of `steps` steps in all are refused: past
  // ImageCodec::maxProgressionSteps. Empty within it.
  static std::string stepsRefusal(uint64_t steps);
  static constexpr const char* unreadable =
      "its JPEG 2000 packet headers cannot be read as OpenJPEG's tier 2 reads them, or give a code-block more zero "
      "bit-planes than its band has";
};

}  // namespace Quellora::platform::imaging
