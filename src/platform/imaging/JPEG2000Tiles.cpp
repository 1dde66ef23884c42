#include "platform/imaging/JPEG2000Tiles.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/JPEG2000Segments.h"

namespace Quellora::platform::imaging {

namespace {

using Segments = JPEG2000Segments;
using Segment = Segments::Segment;

constexpr uint32_t maxProgressionChanges = 32;

// Scod or Scoc at `style`, then SPcod or SPcoc from `parameters` to `end`, all of it.
bool readComponentCoding(const Bytes& bytes, size_t style, size_t parameters, size_t end,
                         JPEG2000ComponentCoding& component) {
  const auto coding = Segments::readCodingParameters(bytes, style, parameters, end);
  if (!coding) return false;
  const uint32_t resolutions = coding->levels + 1, width = coding->blockWidth + 2, height = coding->blockHeight + 2;
  if (width > 10 || height > 10 || width + height > 12 || (coding->blockStyle & 0x80) != 0 || coding->transform > 1 ||
      !coding->fillsSegment) {
    return false;
  }
  component.resolutions = resolutions;
  component.blockWidth = width;
  component.blockHeight = height;
  component.blockStyle = coding->blockStyle;
  for (uint32_t r = 0; r < resolutions; ++r) {
    const uint8_t sizes = coding->precincts.empty() ? 0xFF : coding->precincts[r];
    // Only the lowest resolution may have precincts of one sample.
    if (r != 0 && ((sizes & 0x0F) == 0 || (sizes >> 4) == 0)) return false;
    component.precinctWidths[r] = sizes & 0x0Fu;
    component.precinctHeights[r] = sizes >> 4u;
  }
  return true;
}

// COD: Scod, then SGcod (progression order, layers, transform), then SPcod,
// which every component takes.
bool readCodingStyle(const Bytes& bytes, const Segment& segment, JPEG2000Tile& tile) {
  const size_t at = segment.contents;
  if (segment.end - at < 5 || (bytes[at] & ~0x07) != 0 || bigEndian(bytes, at + 2, 2) == 0 || bytes[at + 4] > 1) {
    return false;
  }
  tile.style = bytes[at];
  tile.order = bytes[at + 1];
  tile.layers = uint32_t(bigEndian(bytes, at + 2, 2));
  if (!readComponentCoding(bytes, at, at + 5, segment.end, tile.components[0])) return false;
  std::fill(tile.components.begin() + 1, tile.components.end(), tile.components[0]);
  return true;
}

// COC: Ccoc, Scoc, SPcoc.
bool readComponentCodingStyle(const Bytes& bytes, const Segment& segment, JPEG2000Tile& tile) {
  const size_t room = Segments::componentIndexBytes(tile.components.size()), at = segment.contents;
  if (segment.end - at < room + 1) return false;
  const uint64_t index = bigEndian(bytes, at, room);
  if (index >= tile.components.size()) return false;
  return readComponentCoding(bytes, at + room, at + room + 1, segment.end, tile.components[index]);
}

// POC: RSpoc, CSpoc, LYEpoc, REpoc, CEpoc, Ppoc for each change, added to
// those before; the layers as many as the tile has so far at most.
bool readProgressionChanges(const Bytes& bytes, const Segment& segment, JPEG2000Tile& tile) {
  const size_t room = Segments::componentIndexBytes(tile.components.size()), size = 5 + 2 * room,
               length = segment.end - segment.contents;
  const size_t count = length / size;
  if (count == 0 || length % size != 0 || tile.changes.size() + count >= maxProgressionChanges) return false;
  const auto components = uint32_t(tile.components.size());
  for (size_t at = segment.contents; at < segment.end; at += size) {
    tile.changes.push_back({bytes[at], uint32_t(bigEndian(bytes, at + 1, room)),
                            std::min(uint32_t(bigEndian(bytes, at + 1 + room, 2)), tile.layers), bytes[at + 3 + room],
                            std::min(uint32_t(bigEndian(bytes, at + 4 + room, room)), components),
                            bytes[at + 4 + 2 * room]});
  }
  return true;
}

// Whether OpenJPEG counts one part more than every tile-part says (TNsot).
// It asks once, when a tile first has all the parts it says: it does when
// the next SOT of that tile, `tile`, found from `from` (the end of that
// tile-part) past others by their lengths (Psot), has its own count for index.
bool countsOneMorePart(const Bytes& bytes, size_t from, uint64_t tile) {
  for (size_t at = from; at + 12 <= bytes.size() && bigEndian(bytes, at, 2) == Segments::startOfTilePart &&
                         bigEndian(bytes, at + 2, 2) == 10;) {
    const uint64_t length = bigEndian(bytes, at + 6, 4);
    if (bigEndian(bytes, at + 4, 2) == tile) return bytes[at + 10] == bytes[at + 11];
    if (length < 14) return false;
    at += length;
  }
  return false;
}

// SOT: Isot, Psot, TPsot, TNsot. A tile's parts come in order, fewer than
// any of them says it has (or one more than they say, where OpenJPEG counts
// one more: `oneMorePart`, known once a tile has its parts). OpenJPEG decodes
// a tile once it has them, and then refuses a further part of it.
JPEG2000Tile* startTilePart(const Bytes& bytes, const Segment& segment, std::vector<JPEG2000Tile>& tiles,
                            std::optional<bool>& oneMorePart) {
  const uint64_t index = bigEndian(bytes, segment.contents, 2);
  if (index >= tiles.size()) return nullptr;
  JPEG2000Tile& tile = tiles[index];
  const uint32_t part = bytes[segment.contents + 6], said = bytes[segment.contents + 7];
  const uint32_t parts = said == 0 ? 0 : said + (oneMorePart.value_or(false) ? 1 : 0);
  if (int(part) != tile.lastPart + 1 || (tile.parts != 0 && part >= tile.parts) || (parts != 0 && part >= parts)) {
    return nullptr;
  }
  tile.lastPart = int(part);
  if (parts != 0) tile.parts = parts;
  if (!oneMorePart && tile.parts == part + 1) {
    const uint64_t length = bigEndian(bytes, segment.contents + 2, 4);
    oneMorePart = length != 0 && countsOneMorePart(bytes, segment.contents - 4 + length, index);
    for (auto& each : tiles) each.parts += *oneMorePart && each.parts != 0 ? 1 : 0;
  }
  return &tile;
}

// The runs of packet headers of PPM segments (each Zppm, then Nppm and that
// many bytes of headers, again and again, a run going on in the next
// segment), in the order of Zppm: joined without their lengths, and the
// length of each.
struct PackedRuns {
  Bytes headers;
  std::vector<uint64_t> lengths;
};

std::optional<PackedRuns> joinPackedMainHeaders(const std::vector<std::optional<Bytes>>& segments) {
  PackedRuns runs;
  uint64_t remaining = 0;  // of a run begun in an earlier segment
  for (const auto& segment : segments) {
    if (!segment) continue;
    size_t at = 0;
    for (;;) {
      const size_t run = size_t(std::min<uint64_t>(remaining, segment->size() - at));
      runs.headers.insert(runs.headers.end(), segment->begin() + std::ptrdiff_t(at),
                          segment->begin() + std::ptrdiff_t(at + run));
      at += run;
      remaining -= run;
      if (at == segment->size()) break;
      if (segment->size() - at < 4) return std::nullopt;
      remaining = bigEndian(*segment, at, 4);
      runs.lengths.push_back(remaining);
      at += 4;
    }
  }
  if (remaining != 0) return std::nullopt;
  return runs;
}

// Where each tile's packet headers begin in the joined PPM runs, each run
// (of `runs` lengths) being a tile-part's, in the order of `partTiles` (the
// tile of each tile-part in the code stream); runs past the tile-parts belong
// to none. False unless the runs of every tile come after those of the tiles
// OpenJPEG decodes before it, and those of every tile it never decodes are
// empty: OpenJPEG reads the runs joined, on from one tile to the next.
bool splitPackedMainHeaders(const std::vector<uint64_t>& runs, const std::vector<uint32_t>& partTiles,
                            JPEG2000Tiles& read) {
  const size_t never = read.order.size();
  std::vector<size_t> rank(read.tiles.size(), never);
  for (size_t k = 0; k < read.order.size(); ++k) rank[read.order[k]] = k;
  std::vector<uint64_t> lengths(read.order.size());
  size_t last = 0;
  for (size_t i = 0; i < std::min(runs.size(), partTiles.size()); ++i) {
    if (runs[i] == 0) continue;
    const size_t k = rank[partTiles[i]];
    if (k < last || k == never) return false;
    last = k;
    lengths[k] += runs[i];
  }
  uint64_t from = 0;
  for (size_t k = 0; k < read.order.size(); ++k) {
    read.tiles[read.order[k]].packedFrom = size_t(from);
    from += lengths[k];
  }
  return true;
}

// Where OpenJPEG starts looking, by index, for the tiles it has only some
// parts of, once it has read the last tile-part (of `lastTile`, ending at
// `lastPartEnd`): at the first tile where EOC follows. Otherwise at that
// last tile; or, where the code stream ends right after a part of the last
// tile of all, at the first tile read in one part that gives no count of
// them (TNsot 0), and past every tile where there is none.
uint32_t firstOfTheRest(const Bytes& bytes, size_t lastPartEnd, uint32_t lastTile,
                        const std::vector<JPEG2000Tile>& tiles) {
  if (lastPartEnd + 2 <= bytes.size() && bigEndian(bytes, lastPartEnd, 2) == Segments::endOfCodeStream) return 0;
  if (lastPartEnd + 2 <= bytes.size() || lastTile + 1 != tiles.size()) return lastTile;
  const auto alone = std::find_if(tiles.begin(), tiles.end(),
                                  [](const JPEG2000Tile& tile) { return tile.lastPart == 0 && tile.parts == 0; });
  return uint32_t(alone - tiles.begin());
}

}  // namespace

std::optional<JPEG2000Tiles> JPEG2000Tiles::read(const Bytes& bytes, size_t codeStream, uint32_t components,
                                                 uint32_t tileCount, const std::stop_token& stop) {
  if (codeStream + 6 > bytes.size() || bigEndian(bytes, codeStream, 2) != 0xFF4F ||
      bigEndian(bytes, codeStream + 2, 2) != 0xFF51 || components == 0 || tileCount == 0) {
    return std::nullopt;
  }
  JPEG2000Tiles read;
  JPEG2000Tile mainHeader;
  mainHeader.components.resize(components);
  std::vector<std::optional<Bytes>> packedMain;
  std::map<std::pair<uint32_t, uint8_t>, Bytes> packedTiles;  // PPT segments by tile, then Zppt
  std::vector<uint32_t> partTiles;  // the tile of each tile-part, in the code stream's order
  size_t lastPartEnd = 0;
  std::optional<bool> oneMorePart;
  JPEG2000Tile* tile = &mainHeader;
  const bool walked = Segments::walk(
      bytes, codeStream + 4 + bigEndian(bytes, codeStream + 4, 2), stop, [&](const Segment& segment) {
        switch (segment.marker) {
          case Segments::startOfTilePart: {
            if (read.tiles.empty()) {
              read.mainHeaderEnd = segment.contents - 4;
              read.tiles.assign(tileCount, mainHeader);
            }
            tile = startTilePart(bytes, segment, read.tiles, oneMorePart);
            if (!tile) return false;
            partTiles.push_back(uint32_t(tile - read.tiles.data()));
            if (tile->hasItsParts()) read.order.push_back(partTiles.back());
            // Psot 0: OpenJPEG takes the data up to the last two bytes.
            const uint64_t length = bigEndian(bytes, segment.contents + 2, 4);
            lastPartEnd = length == 0 ? bytes.size() - 2 : segment.contents - 4 + length;
            return true;
          }
          case Segments::startOfData:
            tile->data.insert(tile->data.end(), bytes.begin() + std::ptrdiff_t(segment.contents),
                              bytes.begin() + std::ptrdiff_t(segment.end));
            return true;
          case Segments::codingStyle: return tile->lastPart <= 0 && readCodingStyle(bytes, segment, *tile);
          case Segments::componentCodingStyle:
            return tile->lastPart <= 0 && readComponentCodingStyle(bytes, segment, *tile);
          case Segments::progressionChange: return readProgressionChanges(bytes, segment, *tile);
          case Segments::packedMainHeaders: {  // Zppm, then runs of headers, each after its length (Nppm)
            if (!read.tiles.empty() || segment.end - segment.contents < 2) return false;  // main header only
            const size_t index = bytes[segment.contents];
            if (index < packedMain.size() && packedMain[index]) return false;
            packedMain.resize(std::max(packedMain.size(), index + 1));
            packedMain[index].emplace(bytes.begin() + std::ptrdiff_t(segment.contents + 1),
                                      bytes.begin() + std::ptrdiff_t(segment.end));
            return true;
          }
          case Segments::packedTileHeaders:  // Zppt, then packet headers; not beside PPM, each Zppt of a tile once
            return packedMain.empty() && segment.end - segment.contents >= 2 &&
                   packedTiles
                       .try_emplace({partTiles.back(), bytes[segment.contents]},
                                    bytes.begin() + std::ptrdiff_t(segment.contents + 1),
                                    bytes.begin() + std::ptrdiff_t(segment.end))
                       .second;
          default: return true;
        }
      });
  if (!walked || read.tiles.empty()) return std::nullopt;
  for (uint32_t t = firstOfTheRest(bytes, lastPartEnd, partTiles.back(), read.tiles); t < tileCount; ++t) {
    if (read.tiles[t].lastPart >= 0 && !read.tiles[t].hasItsParts()) read.order.push_back(t);
  }
  for (const auto& [key, headers] : packedTiles) {
    auto& joined = read.tiles[key.first].packedHeaders;
    if (!joined) joined.emplace();
    joined->insert(joined->end(), headers.begin(), headers.end());
  }
  if (!packedMain.empty()) {
    auto runs = joinPackedMainHeaders(packedMain);
    if (!runs || !splitPackedMainHeaders(runs->lengths, partTiles, read)) return std::nullopt;
    read.packedHeaders = std::move(runs->headers);
  }
  return read;
}

}  // namespace Quellora::platform::imaging
