#include "platform/imaging/JPEG2000Packets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JPEG2000Progression.h"
#include "platform/imaging/JPEG2000Tiles.h"

namespace Quellora::platform::imaging {

namespace {

using Progression = JPEG2000Progression;

// The ceiling of `value` / 2^`exponent`.
int64_t ceilingOfPower(int64_t value, uint32_t exponent) { return ceilingOf(value, int64_t(1) << exponent); }

// The bits of a packet header, as OpenJPEG reads them: after an FF byte, the
// next holds seven; past the end, zeros.
class HeaderBits {
 public:
  HeaderBits(const uint8_t* begin, size_t size) : start_(begin), at_(begin), end_(begin + size) {}
  uint32_t read(uint32_t count) {
    uint32_t value = 0;
    while (count-- > 0) value = (value << 1) | bit();
    return value;
  }
  // To the header's end on a byte boundary: false where an FF ends the bytes.
  bool align() {
    if ((buffer_ & 0xFF) == 0xFF && !nextByte()) return false;
    left_ = 0;
    return true;
  }
  size_t bytesRead() const { return size_t(at_ - start_); }

 private:
  bool nextByte() {
    buffer_ = (buffer_ << 8) & 0xFFFF;
    left_ = buffer_ == 0xFF00 ? 7 : 8;
    if (at_ == end_) return false;
    buffer_ |= *at_++;
    return true;
  }
  uint32_t bit() {
    if (left_ == 0) nextByte();
    --left_;
    return (buffer_ >> left_) & 1;
  }

  const uint8_t *start_, *at_, *end_;
  uint32_t buffer_ = 0;
  int left_ = 0;
};

// A tag tree over `across` x `down` leaves, each node's parent as OpenJPEG links them.
class TagTree {
 public:
  TagTree(uint32_t across, uint32_t down);
  // Whether the leaf's value is below `threshold`, reading the bits that tell.
  bool decode(HeaderBits& bits, uint32_t leaf, int32_t threshold);

 private:
  struct Node {
    int64_t parent = -1;
    int32_t value = 999, low = 0;
  };
  std::vector<Node> nodes_;
};

TagTree::TagTree(uint32_t across, uint32_t down) {
  std::vector<std::pair<int64_t, int64_t>> levels;  // leaves across and down, then each level's nodes
  uint64_t count = 0, level = 0;
  do {
    const int64_t width = levels.empty() ? across : (levels.back().first + 1) / 2;
    const int64_t height = levels.empty() ? down : (levels.back().second + 1) / 2;
    levels.emplace_back(width, height);
    level = uint64_t(width * height);
    count += level;
  } while (level > 1);
  if (count == 0) return;
  nodes_.resize(size_t(count));
  int64_t node = 0, parent = int64_t(across) * down, rowParent = parent;
  for (size_t l = 0; l + 1 < levels.size(); ++l) {
    const auto [width, height] = levels[l];
    for (int64_t row = 0; row < height; ++row) {
      for (int64_t column = 0; column < width; column += 2) {
        nodes_[size_t(node++)].parent = parent;
        if (column + 1 < width) nodes_[size_t(node++)].parent = parent;
        ++parent;
      }
      // Rows two by two share their parents.
      if ((row & 1) || row == height - 1) {
        rowParent = parent;
      } else {
        parent = rowParent;
      }
    }
  }
}

bool TagTree::decode(HeaderBits& bits, uint32_t leaf, int32_t threshold) {
  std::array<int64_t, 64> path{};
  size_t depth = 0;
  int64_t node = leaf;
  while (nodes_[size_t(node)].parent >= 0) {
    path[depth++] = node;
    node = nodes_[size_t(node)].parent;
  }
  int32_t low = 0;
  for (;;) {
    Node& n = nodes_[size_t(node)];
    if (low > n.low) {
      n.low = low;
    } else {
      low = n.low;
    }
    while (low < threshold && low < n.value) {
      if (bits.read(1)) {
        n.value = low;
      } else {
        ++low;
      }
    }
    n.low = low;
    if (depth == 0) break;
    node = path[--depth];
  }
  return nodes_[size_t(node)].value < threshold;
}

// What tier 2 has read of a code-block: the segments its passes opened, and the last one's passes and room.
struct CodeBlock {
  uint32_t segments = 0;  // none until it is first in a packet
  uint32_t lastPasses = 0, lastRoom = 0;
  uint32_t lengthBits = 3;
};

// A band's part of a precinct: its code-blocks and their tag trees.
struct PrecinctBand {
  TagTree inclusion, zeroBitPlanes;
  std::vector<CodeBlock> blocks;
};

struct Band {
  int64_t x0, y0, x1, y1;
  size_t index;  // in the order of quantization segments
  bool isEmpty() const { return x0 == x1 || y0 == y1; }
};

// A resolution of a tile's component: its precincts, each split among its
// bands as code-block groups, and its code-block size.
struct Resolution {
  Progression::Resolution precincts;
  int64_t groupX0, groupY0;  // the first precinct's code-block group
  uint32_t groupWidth, groupHeight, blockWidth, blockHeight;  // exponents
  std::vector<Band> bands;
  // By band, the code-blocks of each precinct a packet has held any of. Tier 2
  // sets a precinct up anew at its first packet, of the first layer; empty
  // packets leave it so.
  std::unordered_map<uint32_t, std::vector<PrecinctBand>> met;
};

struct Component {
  std::vector<Resolution> resolutions;
  int blockStyle;
};

// A tile's components as OpenJPEG lays them out on the reference grid, from
// the tile's `area` there; absent where OpenJPEG refuses them.
std::optional<std::vector<Component>> tileComponents(const Progression::Area& area, const JPEG2000Grid& grid,
                                                     const JPEG2000Tile& tile) {
  std::vector<Component> components;
  for (size_t c = 0; c < tile.components.size(); ++c) {
    const auto& coding = tile.components[c];
    const auto [dx, dy] = grid.subsampling[c];
    if (dx == 0 || dy == 0) return std::nullopt;
    const int64_t x0 = ceilingOf(area.x0, dx), y0 = ceilingOf(area.y0, dy);
    const int64_t x1 = ceilingOf(area.x1, dx), y1 = ceilingOf(area.y1, dy);
    if (coding.resolutions == 0) return std::nullopt;
    Component& component = components.emplace_back(Component{{}, coding.blockStyle});
    for (uint32_t r = 0; r < coding.resolutions; ++r) {
      const uint32_t level = coding.resolutions - 1 - r;
      const uint32_t width = coding.precinctWidths[r], height = coding.precinctHeights[r];
      const int64_t rx0 = ceilingOfPower(x0, level), ry0 = ceilingOfPower(y0, level);
      const int64_t rx1 = ceilingOfPower(x1, level), ry1 = ceilingOfPower(y1, level);
      const int64_t px0 = (rx0 >> width) << width, py0 = (ry0 >> height) << height;
      const int64_t px1 = ceilingOfPower(rx1, width) << width, py1 = ceilingOfPower(ry1, height) << height;
      if (px1 > INT_MAX || py1 > INT_MAX) return std::nullopt;
      const auto across = uint32_t(rx0 == rx1 ? 0 : (px1 - px0) >> width);
      const auto down = uint32_t(ry0 == ry1 ? 0 : (py1 - py0) >> height);
      // Past the lowest resolution, precincts split among three bands of half their size.
      const uint32_t shrink = r == 0 ? 0 : 1;
      Resolution& resolution = component.resolutions.emplace_back(Resolution{
          {width, height, across, down},
          r == 0 ? px0 : ceilingOfPower(px0, 1),
          r == 0 ? py0 : ceilingOfPower(py0, 1),
          width - shrink,
          height - shrink,
          std::min(coding.blockWidth, width - shrink),
          std::min(coding.blockHeight, height - shrink),
          {},
          {}});
      if (r == 0) {
        resolution.bands.push_back({rx0, ry0, rx1, ry1, 0});
        continue;
      }
      for (uint32_t band = 1; band <= 3; ++band) {  // HL, LH, HH
        const int64_t bx = band & 1, by = band >> 1;
        resolution.bands.push_back({ceilingOfPower(x0 - (bx << level), level + 1),
                                    ceilingOfPower(y0 - (by << level), level + 1),
                                    ceilingOfPower(x1 - (bx << level), level + 1),
                                    ceilingOfPower(y1 - (by << level), level + 1), 3 * (r - 1) + band});
      }
    }
  }
  return components;
}

// The code-blocks of `band`'s part of precinct `index` of `resolution`, as
// OpenJPEG sets them up; absent where it cannot.
std::optional<PrecinctBand> precinctBand(const Resolution& resolution, const Band& band, uint32_t index) {
  const int64_t column = index % resolution.precincts.across, row = index / resolution.precincts.across;
  const int64_t groupX0 = resolution.groupX0 + column * (int64_t(1) << resolution.groupWidth);
  const int64_t groupY0 = resolution.groupY0 + row * (int64_t(1) << resolution.groupHeight);
  const int64_t x0 = std::max(groupX0, band.x0), y0 = std::max(groupY0, band.y0);
  const int64_t x1 = std::min(groupX0 + (int64_t(1) << resolution.groupWidth), band.x1);
  const int64_t y1 = std::min(groupY0 + (int64_t(1) << resolution.groupHeight), band.y1);
  const uint32_t width = resolution.blockWidth, height = resolution.blockHeight;
  const int64_t across = ((ceilingOfPower(x1, width) << width) - ((x0 >> width) << width)) >> width;
  const int64_t down = ((ceilingOfPower(y1, height) << height) - ((y0 >> height) << height)) >> height;
  if (across < 0 || down < 0 || across * down > INT_MAX) return std::nullopt;
  return PrecinctBand{TagTree(uint32_t(across), uint32_t(down)), TagTree(uint32_t(across), uint32_t(down)),
                      std::vector<CodeBlock>(size_t(across * down))};
}

uint32_t codingPassCount(HeaderBits& bits) {
  if (!bits.read(1)) return 1;
  if (!bits.read(1)) return 2;
  if (const uint32_t n = bits.read(2); n != 3) return 3 + n;
  if (const uint32_t n = bits.read(5); n != 31) return 6 + n;
  return 37 + bits.read(7);
}

// Opens a code-block's next segment, of as many passes as its style allows;
// what tier 2 keeps of it added to `kept`: ten segment records more past each ten.
void openSegment(CodeBlock& block, int style, uint64_t& kept) {
  if (style & JPEG2000Coding::terminateEachPass) {
    block.lastRoom = 1;
  } else if (style & JPEG2000Coding::bypass) {
    block.lastRoom = block.segments == 0 ? 10 : block.lastRoom == 1 || block.lastRoom == 10 ? 2 : 1;
  } else {
    block.lastRoom = 109;
  }
  block.lastPasses = 0;
  if (++block.segments % 10 == 1 && block.segments > 10) kept += 10 * JPEG2000Coding::segmentBytes;
}

// A packet's `passes` for `block`, in the segments they open, each with its
// length; their data added to `body`, and what tier 2 keeps of them to `kept`:
// a data chunk for each segment. False for a length OpenJPEG refuses.
bool readSegments(HeaderBits& bits, CodeBlock& block, uint32_t passes, int style, uint64_t& body, uint64_t& kept) {
  if (block.segments == 0 || block.lastPasses == block.lastRoom) openSegment(block, style, kept);
  for (;;) {
    // High throughput: the first segment holds a pass, the one after it the packet's others.
    const uint32_t taken = (style & JPEG2000Coding::highThroughput)
                               ? (block.segments == 1 ? 1 : passes)
                               : std::min(block.lastRoom - block.lastPasses, passes);
    const uint32_t lengthBits = block.lengthBits + uint32_t(std::bit_width(taken)) - 1;
    if (lengthBits > 32) return false;
    body += bits.read(lengthBits);
    kept += JPEG2000Coding::chunkBytes;
    block.lastPasses += taken;
    passes -= taken;
    if (passes == 0) return true;
    openSegment(block, style, kept);
  }
}

// Reads the packets of one tile, as tier 2 meets them.
class TileReader {
 public:
  // The packet headers from `packedHeaders` where given, from `packedAt` on;
  // what tier 2 keeps of the tile's code-blocks is added to `kept`.
  TileReader(const JPEG2000Tile& tile, std::vector<Component> components, const Bytes* packedHeaders,
             size_t packedAt, const JPEG2000Coding& coding, uint64_t& kept)
      : tile_(tile),
        components_(std::move(components)),
        packedAt_(packedAt),
        headers_(packedHeaders ? *packedHeaders : tile.data),
        headersAt_(packedHeaders ? packedAt_ : dataAt_),
        coding_(coding),
        kept_(kept) {}

  bool read(const Progression::Packet& packet);
  // Where the packet headers read from `packedHeaders` end.
  size_t packedAt() const { return packedAt_; }

 private:
  // The code-blocks of each band of a precinct, set up when first met; absent where tier 2 cannot.
  std::vector<PrecinctBand>* precinct(Resolution& resolution, uint32_t index);
  // The code-blocks of a packet's band, from its header; their data added to `body`.
  bool readBand(HeaderBits& bits, PrecinctBand& part, const Band& band, const Progression::Packet& packet,
                int style, uint64_t& body);
  // Past the header's bits: its EPH marker, then the packet's data.
  bool endPacket(const HeaderBits& bits, bool present, uint64_t body);

  const JPEG2000Tile& tile_;
  std::vector<Component> components_;
  size_t dataAt_ = 0, packedAt_;
  const Bytes& headers_;
  size_t& headersAt_;
  const JPEG2000Coding& coding_;
  uint64_t& kept_;
};

std::vector<PrecinctBand>* TileReader::precinct(Resolution& resolution, uint32_t index) {
  const auto [met, isNew] = resolution.met.try_emplace(index);
  auto& bands = met->second;
  for (size_t b = 0; isNew && b < resolution.bands.size(); ++b) {
    const Band& band = resolution.bands[b];
    auto part = band.isEmpty() ? PrecinctBand{TagTree(0, 0), TagTree(0, 0), {}} : precinctBand(resolution, band, index);
    if (!part) return nullptr;
    bands.push_back(std::move(*part));
  }
  return &bands;
}

bool TileReader::read(const Progression::Packet& packet) {
  auto& component = components_[packet.component];
  auto& resolution = component.resolutions[packet.resolution];
  const Bytes& data = tile_.data;
  if ((tile_.style & 0x02) && data.size() - dataAt_ >= 6 && data[dataAt_] == 0xFF && data[dataAt_ + 1] == 0x91) {
    dataAt_ += 6;  // SOP
  }
  HeaderBits bits(headers_.data() + headersAt_, headers_.size() - headersAt_);
  if (!bits.read(1)) {  // an empty packet
    bits.align();
    return endPacket(bits, false, 0);
  }
  auto* bands = precinct(resolution, packet.precinct);
  if (!bands) return false;
  uint64_t body = 0;
  for (size_t b = 0; b < resolution.bands.size(); ++b) {
    const Band& band = resolution.bands[b];
    if (!band.isEmpty() && !readBand(bits, (*bands)[b], band, packet, component.blockStyle, body)) return false;
  }
  return bits.align() && endPacket(bits, true, body);
}

bool TileReader::readBand(HeaderBits& bits, PrecinctBand& part, const Band& band, const Progression::Packet& packet,
                          int style, uint64_t& body) {
  const int bitPlanes = coding_.codeBlockBitPlanes(band.index);
  for (uint32_t i = 0; i < part.blocks.size(); ++i) {
    CodeBlock& block = part.blocks[i];
    const bool included =
        block.segments == 0 ? part.inclusion.decode(bits, i, int32_t(packet.layer + 1)) : bits.read(1) != 0;
    if (!included) continue;
    if (block.segments == 0) {
      // The zero bit-planes are one less than the first threshold the leaf is below.
      int32_t threshold = 0;
      while (!part.zeroBitPlanes.decode(bits, i, threshold)) {
        if (++threshold > bitPlanes) return false;
      }
    }
    const uint32_t passes = codingPassCount(bits);
    while (bits.read(1)) ++block.lengthBits;
    if (!readSegments(bits, block, passes, style, body, kept_)) return false;
  }
  return true;
}

bool TileReader::endPacket(const HeaderBits& bits, bool present, uint64_t body) {
  size_t length = bits.bytesRead();
  const size_t room = headers_.size() - headersAt_;
  if (tile_.style & 0x04) {  // EPH, required
    if (room - length < 2 || headers_[headersAt_ + length] != 0xFF || headers_[headersAt_ + length + 1] != 0x92) {
      return false;
    }
    length += 2;
  }
  if (present && length == 0) return false;
  headersAt_ += length;
  if (body > tile_.data.size() - dataAt_) return false;
  dataAt_ += size_t(body);
  return true;
}

}  // namespace

std::optional<JPEG2000Packets::Count> JPEG2000Packets::read(const Bytes& bytes, size_t codeStream,
                                                            const JPEG2000Grid& grid, const JPEG2000Coding& coding,
                                                            const std::stop_token& stop, uint64_t mostSteps) {
  const uint64_t tileCount = uint64_t(grid.tilesAcross) * grid.tilesDown;
  if (tileCount > UINT32_MAX || grid.subsampling.empty()) return std::nullopt;
  const auto components = uint32_t(grid.subsampling.size());
  const auto tiles = JPEG2000Tiles::read(bytes, codeStream, components, uint32_t(tileCount), stop);
  if (!tiles) return std::nullopt;
  Count count{0, 0, tiles->mainHeaderEnd};
  size_t mainPackedAt = 0;  // how far tier 2 has read the PPM headers
  for (const uint32_t t : tiles->order) {
    const JPEG2000Tile& tile = tiles->tiles[t];
    if (tile.data.empty()) continue;  // tier 2 never meets it
    const uint64_t x = grid.tileX0 + uint64_t(t % grid.tilesAcross) * grid.tileWidth;
    const uint64_t y = grid.tileY0 + uint64_t(t / grid.tilesAcross) * grid.tileHeight;
    const Progression::Area area{uint32_t(std::max<uint64_t>(x, grid.x0)), uint32_t(std::max<uint64_t>(y, grid.y0)),
                                 uint32_t(std::min<uint64_t>(x + grid.tileWidth, grid.x1)),
                                 uint32_t(std::min<uint64_t>(y + grid.tileHeight, grid.y1))};
    if (area.x0 > INT_MAX || area.y0 > INT_MAX || area.x1 <= area.x0 || area.y1 <= area.y0) return std::nullopt;
    auto laidOut = tileComponents(area, grid, tile);
    if (!laidOut) return std::nullopt;
    std::vector<Progression::Component> layout;
    for (size_t c = 0; c < components; ++c) {
      const auto [dx, dy] = grid.subsampling[c];
      auto& resolutions = layout.emplace_back(Progression::Component{dx, dy, {}}).resolutions;
      for (const Resolution& resolution : (*laidOut)[c].resolutions) resolutions.push_back(resolution.precincts);
    }
    count.progressionSteps = std::min(count.progressionSteps + Progression::openJpegSteps(area, layout, tile),
                                      uint64_t(1) << 62);
    if (count.progressionSteps > mostSteps) return count;
    // Tier 2 reads on in the PPM headers from where the tile before it ended: there its own runs must begin.
    if (tiles->packedHeaders && mainPackedAt != tile.packedFrom) return std::nullopt;
    const auto& packed = tiles->packedHeaders ? tiles->packedHeaders : tile.packedHeaders;
    TileReader reader(tile, std::move(*laidOut), packed ? &*packed : nullptr, mainPackedAt, coding,
                      count.tier2Bytes);
    if (!Progression::visit(area, layout, tile, stop,
                            [&reader](const Progression::Packet& packet) { return reader.read(packet); })) {
      return std::nullopt;
    }
    if (tiles->packedHeaders) mainPackedAt = reader.packedAt();
  }
  return count;
}

std::string JPEG2000Packets::stepsRefusal(uint64_t steps) {
  if (steps <= ImageCodec::maxProgressionSteps) return {};
  return "OpenJPEG's progression walk takes " + std::to_string(steps) + " steps, past the " +
         std::to_string(ImageCodec::maxProgressionSteps) + " allowed";
}

}  // namespace Quellora::platform::imaging
