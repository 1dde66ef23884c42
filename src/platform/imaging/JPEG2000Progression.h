#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "platform/imaging/JPEG2000Tiles.h"

namespace Quellora::platform::imaging {

// The order in which OpenJPEG's tier 2 meets the packets of a tile: its
// progression order, or its progression changes one after another, each
// packet once.
class JPEG2000Progression {
 public:
  struct Resolution {
    uint32_t precinctWidth, precinctHeight;  // exponents
    uint32_t across, down;                   // precincts
  };
  struct Component {
    uint32_t dx, dy;  // subsampling
    std::vector<Resolution> resolutions;
  };
  struct Area {
    uint32_t x0, y0, x1, y1;
  };
  struct Packet {
    uint32_t layer, resolution, component, precinct;
  };

  // Calls `read` for each packet of the tile over `tile` on the reference
  // grid, coded as `coding` says. False when the tile's progression order is
  // unknown, its packets are too many to count, once `read` returns false,
  // and once `stop` is requested.
  static bool visit(const Area& tile, const std::vector<Component>& components, const JPEG2000Tile& coding,
                    const std::stop_token& stop, const std::function<bool(const Packet&)>& read);

  // The steps of OpenJPEG's own walk of the tile's progressions as it looks
  // for each packet (at most 2^62): its loops over layers, resolutions,
  // components and positions, the resolutions a change names taken as named
  // (up to 255), the positions at OpenJPEG's step across and down, as fine as
  // any component's precincts at any resolution. Counted from the coding
  // alone, without the walk.
  static uint64_t openJpegSteps(const Area& tile, const std::vector<Component>& components,
                                const JPEG2000Tile& coding);
};

}  // namespace Quellora::platform::imaging
