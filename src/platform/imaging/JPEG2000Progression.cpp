#include "platform/imaging/JPEG2000Progression.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "platform/imaging/JPEG2000Coding.h"

namespace Quellora::platform::imaging {

namespace {

using Progression = JPEG2000Progression;
using Component = Progression::Component;
using Area = Progression::Area;
using Packet = Progression::Packet;
using Spacing = std::pair<uint64_t, uint64_t>;  // across and down

enum Order : uint32_t { lrcp, rlcp, rpcl, pcrl, cprl };

// The packets one progression covers, as OpenJPEG bounds them.
struct Bounds {
  uint32_t order, firstResolution, resolutionEnd, firstComponent, componentEnd, layerEnd;
};

// The grid on which the precincts of resolution `r` of `component` start, on
// the reference grid (in 32 bits); absent where it does not fit.
std::optional<Spacing> precinctSpacing(const Component& component, uint32_t r) {
  const auto level = uint32_t(component.resolutions.size() - 1 - r);
  const uint32_t across = component.resolutions[r].precinctWidth + level;
  const uint32_t down = component.resolutions[r].precinctHeight + level;
  if (across >= 31 || down >= 31) return std::nullopt;
  const Spacing spacing{uint64_t(component.dx) << across, uint64_t(component.dy) << down};
  if (spacing.first > UINT32_MAX || spacing.second > UINT32_MAX) return std::nullopt;
  return spacing;
}

// The precinct of resolution `r` of `component` whose packets start at (x, y)
// on the reference grid, as OpenJPEG places them in the orders led by
// position (in 32 bits); absent where none starts.
std::optional<uint32_t> precinctAt(const Area& tile, const Component& component, uint32_t r, uint32_t x, uint32_t y) {
  const auto& resolution = component.resolutions[r];
  const auto level = uint32_t(component.resolutions.size() - 1 - r);
  const uint32_t dx = component.dx, dy = component.dy;
  if (level >= 32 || ((dx << level) >> level) != dx || ((dy << level) >> level) != dy ||
      (dx << level) > uint32_t(INT_MAX) || (dy << level) > uint32_t(INT_MAX)) {
    return std::nullopt;
  }
  const auto x0 = uint32_t(ceilingOf(tile.x0, dx << level)), y0 = uint32_t(ceilingOf(tile.y0, dy << level));
  const auto x1 = uint32_t(ceilingOf(tile.x1, dx << level)), y1 = uint32_t(ceilingOf(tile.y1, dy << level));
  const auto spacing = precinctSpacing(component, r);
  if (!spacing) return std::nullopt;
  const uint32_t across = resolution.precinctWidth + level, down = resolution.precinctHeight + level;
  // A precinct's packets start on its grid, or at the tile's corner when that is off the grid.
  if (!(y % spacing->second == 0 || (y == tile.y0 && ((y0 << level) % (1u << down)) != 0)) ||
      !(x % spacing->first == 0 || (x == tile.x0 && ((x0 << level) % (1u << across)) != 0)) ||
      resolution.across == 0 || resolution.down == 0 || x0 == x1 || y0 == y1) {
    return std::nullopt;
  }
  const auto column =
      uint32_t(ceilingOf(x, dx << level) >> resolution.precinctWidth) - (x0 >> resolution.precinctWidth);
  const auto row = uint32_t(ceilingOf(y, dy << level) >> resolution.precinctHeight) - (y0 >> resolution.precinctHeight);
  return column + row * resolution.across;
}

// The least distance between precinct corners of `components` on the
// reference grid, across and down; 0 where none fits in 32 bits.
std::pair<uint32_t, uint32_t> positionStep(std::span<const Component> components) {
  uint32_t across = 0, down = 0;
  for (const Component& component : components) {
    const auto resolutions = uint32_t(component.resolutions.size());
    for (uint32_t r = 0; r < resolutions; ++r) {
      const uint32_t width = component.resolutions[r].precinctWidth + resolutions - 1 - r;
      const uint32_t height = component.resolutions[r].precinctHeight + resolutions - 1 - r;
      if (width < 32 && component.dx <= UINT_MAX / (1u << width)) {
        across = std::min(across == 0 ? UINT_MAX : across, component.dx * (1u << width));
      }
      if (height < 32 && component.dy <= UINT_MAX / (1u << height)) {
        down = std::min(down == 0 ? UINT_MAX : down, component.dy * (1u << height));
      }
    }
  }
  return {across, down};
}

// The positions OpenJPEG's walk meets over `tile` on the grid of `step`: the
// tile's first column and row, then each multiple of the step; none without a step.
double positionsAt(const Area& tile, std::pair<uint32_t, uint32_t> step) {
  if (step.first == 0 || step.second == 0) return 0;
  const auto along = [](uint32_t from, uint32_t to, uint32_t spacing) {
    return double(ceilingOf(to, spacing) - from / spacing);
  };
  return along(tile.x0, tile.x1, step.first) * along(tile.y0, tile.y1, step.second);
}

// The steps of OpenJPEG's walk of one progression: each layer, resolution and
// component its loops go through (at each position, in the orders led by
// position), and each layer of a precinct at the position where it starts.
double progressionSteps(const Bounds& b, const Area& tile, std::span<const Component> components) {
  if (b.firstComponent >= components.size() || b.componentEnd > components.size() ||
      b.componentEnd <= b.firstComponent) {
    return 0;
  }
  const auto walked = components.subspan(b.firstComponent, b.componentEnd - b.firstComponent);
  const double layers = b.layerEnd;
  const double named = b.resolutionEnd > b.firstResolution ? b.resolutionEnd - b.firstResolution : 0;
  // Without a step OpenJPEG meets no position, nor any packet.
  const double positions = positionsAt(tile, positionStep(components));
  // PCRL and CPRL go through only the resolutions a component has, at least once at each position.
  double packets = 0, resolutionsThere = 0, componentLed = 0;
  for (const Component& component : walked) {
    const auto end = std::min<size_t>(b.resolutionEnd, component.resolutions.size());
    double there = 0;
    for (size_t r = b.firstResolution; r < end; ++r, ++there) {
      packets += layers * double(component.resolutions[r].across) * double(component.resolutions[r].down);
    }
    resolutionsThere += std::max(there, 1.0);
    componentLed += std::max(there, 1.0) * positionsAt(tile, positionStep(std::span(&component, 1)));
  }
  switch (b.order) {
    case lrcp:
    case rlcp: return layers * named * double(walked.size()) + packets;
    case rpcl: return positions == 0 ? 0 : named * positions * double(walked.size()) + packets;
    case pcrl: return positions == 0 ? 0 : resolutionsThere * positions + packets;
    case cprl: return componentLed + packets;
    default: return 0;
  }
}

// The most resolutions of any of `components`.
uint32_t mostResolutions(const std::vector<Component>& components) {
  uint32_t resolutions = 0;
  for (const Component& component : components) {
    resolutions = std::max(resolutions, uint32_t(component.resolutions.size()));
  }
  return resolutions;
}

// The packets of a tile in the orders of its progressions, each once.
class PacketOrder {
 public:
  PacketOrder(const Area& tile, const std::vector<Component>& components, const std::stop_token& stop,
              const std::function<bool(const Packet&)>& read)
      : tile_(tile), components_(components), stop_(stop), read_(read) {}

  // Room to meet each packet of `layers` layers once; false for too many to count.
  bool count(uint32_t layers);
  // The packets of one progression; false once `read` returns false, once a
  // stop is requested, and for a precinct past its resolution's.
  bool visit(const Bounds& bounds);

 private:
  // Reads the packet unless it was met before; false once a stop is requested.
  bool meet(const Packet& packet);
  // The layers of the packets of resolution `r` of component `c` that start at (x, y).
  bool visitAt(const Bounds& bounds, uint64_t x, uint64_t y, uint32_t c, uint32_t r);
  // The grids of the precincts of components from `c0` below `c1`, at their
  // resolutions from `r0` below `r1`.
  std::vector<Spacing> precinctGrids(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) const;
  // `visit` at each position of the tile OpenJPEG's walk on the grid of
  // `step` meets, a row after another, where a precinct on one of `grids` may
  // start: the tile's first row and column, and multiples of the step and of
  // a grid's spacing. At the others no packet starts.
  bool forEachPosition(std::pair<uint32_t, uint32_t> step, const std::vector<Spacing>& grids,
                       const std::function<bool(uint64_t, uint64_t)>& visit) const;

  const Area& tile_;
  const std::vector<Component>& components_;
  const std::stop_token& stop_;
  const std::function<bool(const Packet&)>& read_;
  std::vector<std::vector<uint64_t>> firstPrecinct_;  // of each component's resolutions, among all the tile's
  uint64_t precincts_ = 0;
  std::vector<bool> met_;  // by layer, then precinct
};

bool PacketOrder::count(uint32_t layers) {
  // OpenJPEG counts packets in 32 bits, with room for every component and resolution at the most precincts.
  uint64_t mostPrecincts = 0, mostResolutions = 0;
  for (const Component& component : components_) {
    auto& first = firstPrecinct_.emplace_back();
    for (const auto& resolution : component.resolutions) {
      const uint64_t precincts = uint64_t(resolution.across) * resolution.down;
      first.push_back(precincts_);
      precincts_ += precincts;
      mostPrecincts = std::max(mostPrecincts, precincts);
    }
    mostResolutions = std::max<uint64_t>(mostResolutions, component.resolutions.size());
  }
  const uint64_t slots = (uint64_t(layers) + 1) * mostResolutions * components_.size() * mostPrecincts;
  constexpr uint64_t mostMet = uint64_t(1) << 26;
  if (slots > UINT32_MAX || uint64_t(layers) * precincts_ > mostMet) return false;
  met_.assign(size_t(uint64_t(layers) * precincts_), false);
  return true;
}

bool PacketOrder::meet(const Packet& packet) {
  if (stop_.stop_requested()) return false;
  const uint64_t first = firstPrecinct_[packet.component][packet.resolution];
  const auto slot = size_t(packet.layer * precincts_ + first + packet.precinct);
  if (met_[slot]) return true;
  met_[slot] = true;
  return read_(packet);
}

bool PacketOrder::visitAt(const Bounds& b, uint64_t x, uint64_t y, uint32_t c, uint32_t r) {
  const Component& component = components_[c];
  if (r >= component.resolutions.size()) return true;
  const auto precinct = precinctAt(tile_, component, r, uint32_t(x), uint32_t(y));
  if (!precinct) return true;
  const auto& resolution = component.resolutions[r];
  if (uint64_t(*precinct) >= uint64_t(resolution.across) * resolution.down) return false;
  for (uint32_t layer = 0; layer < b.layerEnd; ++layer) {
    if (!meet({layer, r, c, *precinct})) return false;
  }
  return true;
}

std::vector<Spacing> PacketOrder::precinctGrids(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) const {
  std::vector<Spacing> grids;
  for (uint32_t c = c0; c < c1; ++c) {
    const auto end = std::min(r1, uint32_t(components_[c].resolutions.size()));
    for (uint32_t r = r0; r < end; ++r) {
      if (const auto spacing = precinctSpacing(components_[c], r)) grids.push_back(*spacing);
    }
  }
  return grids;
}

bool PacketOrder::forEachPosition(std::pair<uint32_t, uint32_t> step, const std::vector<Spacing>& grids,
                                  const std::function<bool(uint64_t, uint64_t)>& visit) const {
  // The walk meets the multiples of a spacing that are multiples of the step.
  std::vector<Spacing> met;
  for (const auto& [across, down] : grids) {
    met.emplace_back(std::lcm<uint64_t>(across, step.first), std::lcm<uint64_t>(down, step.second));
  }
  const auto after = [](uint64_t at, uint64_t spacing) { return (at / spacing + 1) * spacing; };
  std::vector<uint64_t> columns;  // the spacings across of the grids with a row at y
  for (uint64_t y = tile_.y0; y < tile_.y1;) {
    uint64_t nextRow = UINT64_MAX;
    columns.clear();
    for (const auto& [across, down] : met) {
      if (y == tile_.y0 || y % down == 0) columns.push_back(across);
      nextRow = std::min(nextRow, after(y, down));
    }
    for (uint64_t x = tile_.x0; x < tile_.x1;) {
      if (stop_.stop_requested() || !visit(x, y)) return false;
      uint64_t nextColumn = UINT64_MAX;
      for (const uint64_t across : columns) nextColumn = std::min(nextColumn, after(x, across));
      x = nextColumn;
    }
    y = nextRow;
  }
  return true;
}

bool PacketOrder::visit(const Bounds& b) {
  const auto components = uint32_t(components_.size());
  if (b.firstComponent >= components || b.componentEnd > components) return true;
  // The precincts of a layer and resolution, component after component.
  const auto layerLed = [&](uint32_t layer, uint32_t r) {
    if (stop_.stop_requested()) return false;
    for (uint32_t c = b.firstComponent; c < b.componentEnd; ++c) {
      const auto& resolutions = components_[c].resolutions;
      if (r >= resolutions.size()) continue;
      for (uint32_t precinct = 0; precinct < resolutions[r].across * resolutions[r].down; ++precinct) {
        if (!meet({layer, r, c, precinct})) return false;
      }
    }
    return true;
  };
  // The resolutions of component `c` in the bounds at a position, lowest first.
  const auto resolutionsAt = [&](uint64_t x, uint64_t y, uint32_t c) {
    const auto end = std::min(b.resolutionEnd, uint32_t(components_[c].resolutions.size()));
    for (uint32_t r = b.firstResolution; r < end; ++r) {
      if (!visitAt(b, x, y, c, r)) return false;
    }
    return true;
  };
  const auto step = positionStep(components_);
  // Without a step there are no positions, and the progression ends.
  const bool noStep = step.first == 0 || step.second == 0;
  switch (b.order) {
    case lrcp:
      for (uint32_t layer = 0; layer < b.layerEnd; ++layer) {
        for (uint32_t r = b.firstResolution; r < b.resolutionEnd; ++r) {
          if (!layerLed(layer, r)) return false;
        }
      }
      return true;
    case rlcp:
      for (uint32_t r = b.firstResolution; r < b.resolutionEnd; ++r) {
        for (uint32_t layer = 0; layer < b.layerEnd; ++layer) {
          if (!layerLed(layer, r)) return false;
        }
      }
      return true;
    case rpcl:
      for (uint32_t r = b.firstResolution; r < b.resolutionEnd && !noStep; ++r) {
        const auto grids = precinctGrids(b.firstComponent, b.componentEnd, r, r + 1);
        const bool read = forEachPosition(step, grids, [&](uint64_t x, uint64_t y) {
          for (uint32_t c = b.firstComponent; c < b.componentEnd; ++c) {
            if (!visitAt(b, x, y, c, r)) return false;
          }
          return true;
        });
        if (!read) return false;
      }
      return true;
    case pcrl: {
      const auto grids = precinctGrids(b.firstComponent, b.componentEnd, b.firstResolution, b.resolutionEnd);
      return noStep || forEachPosition(step, grids, [&](uint64_t x, uint64_t y) {
               for (uint32_t c = b.firstComponent; c < b.componentEnd; ++c) {
                 if (!resolutionsAt(x, y, c)) return false;
               }
               return true;
             });
    }
    case cprl:
      for (uint32_t c = b.firstComponent; c < b.componentEnd; ++c) {
        const auto own = positionStep(std::span(components_).subspan(c, 1));
        if (own.first == 0 || own.second == 0) return true;
        const auto grids = precinctGrids(c, c + 1, b.firstResolution, b.resolutionEnd);
        if (!forEachPosition(own, grids, [&](uint64_t x, uint64_t y) { return resolutionsAt(x, y, c); })) return false;
      }
      return true;
    default: return true;  // a change to an order OpenJPEG does not know has no packets
  }
}

}  // namespace

bool JPEG2000Progression::visit(const Area& tile, const std::vector<Component>& components, const JPEG2000Tile& coding,
                                const std::stop_token& stop, const std::function<bool(const Packet&)>& read) {
  PacketOrder order(tile, components, stop, read);
  if (!order.count(coding.layers)) return false;
  // A change may name up to 255 resolutions; past the components' there are no packets.
  const uint32_t resolutions = mostResolutions(components);
  if (coding.changes.empty()) {
    if (coding.order > cprl) return false;
    return order.visit({coding.order, 0, resolutions, 0, uint32_t(components.size()), coding.layers});
  }
  for (const auto& change : coding.changes) {
    const Bounds bounds{change.order, change.firstResolution, std::min(change.resolutionEnd, resolutions),
                        change.firstComponent, change.componentEnd, std::min(change.layerEnd, coding.layers)};
    if (!order.visit(bounds)) return false;
  }
  return true;
}

uint64_t JPEG2000Progression::openJpegSteps(const Area& tile, const std::vector<Component>& components,
                                            const JPEG2000Tile& coding) {
  double steps = 0;
  if (coding.changes.empty()) {
    const Bounds whole{coding.order, 0, mostResolutions(components), 0, uint32_t(components.size()), coding.layers};
    steps = progressionSteps(whole, tile, components);
  }
  for (const auto& change : coding.changes) {
    const Bounds bounds{change.order,         change.firstResolution, change.resolutionEnd,
                        change.firstComponent, change.componentEnd,    std::min(change.layerEnd, coding.layers)};
    steps += progressionSteps(bounds, tile, components);
  }
  return steps >= 0x1p62 ? uint64_t(1) << 62 : uint64_t(steps);
}

}  // namespace Quellora::platform::imaging
