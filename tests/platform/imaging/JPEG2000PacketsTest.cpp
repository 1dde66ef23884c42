#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEG2000Tiles.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/PictureFiles.h"

// The JPEG 2000 header walk and decoder read every packet header before
// OpenJPEG's tier 2 does, and count what tier 2 keeps of the segments the
// coding passes open, those past a code-block's bit-planes too.
namespace Quellora::platform::imaging {
namespace {

using testing::fixtures::PictureFiles;
using Layout = PictureFiles::Jpeg2000Layout;

// Blurred noise: every code-block takes most of its bit-planes.
cv::Mat scene(cv::Size size, int type) {
  cv::Mat pixels(size, type);
  cv::RNG(5).fill(pixels, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(pixels, pixels, {5, 5}, 1.5);
  return pixels;
}

std::optional<cv::Mat> decoded(const PictureFiles::Bytes& bytes) {
  const auto image = ImageCodec::decode(bytes);
  return image ? std::optional(matOf(*image->bitmap())) : std::nullopt;
}

// Lossless code streams in every layout OpenJPEG writes and reads: each
// code-block takes all the passes its bit-planes allow, and tier 2 is counted
// by what the packets announce. With one guard bit fewer, each band has one
// bit-plane fewer than those passes take: they open the same segments.
TEST(JPEG2000PacketsTest, EveryLayoutDecodesAndIsCountedByWhatItsPacketsAnnounce) {
  const cv::Mat grey = scene({301, 257}, CV_8U), colour = scene({301, 257}, CV_8UC3);
  const Layout markers{.codeStream = true, .layers = 3, .packetMarkers = true};
  struct Case {
    std::string name;
    PictureFiles::Bytes bytes;
    const cv::Mat& pixels;
  };
  const auto colourIn = [&](const Layout& layout) { return PictureFiles::jpeg2000(colour, layout); };
  const std::vector<Case> cases = {
      {"grey", PictureFiles::jpeg2000(grey, {.codeStream = true}), grey},
      {"colour in three layers", colourIn({.codeStream = true, .layers = 3}), colour},
      {"tiles, a tile-part for each resolution",
       colourIn({.codeStream = true, .tile = 128, .layers = 2, .tilePartsByResolution = true}), colour},
      {"tiles off the grid's origin, RPCL precincts",
       colourIn({.codeStream = true, .tile = 100, .origin = {37, 51}, .order = 2, .precinct = 64}), colour},
      {"RLCP", colourIn({.codeStream = true, .order = 1, .layers = 3}), colour},
      {"RPCL precincts", colourIn({.codeStream = true, .order = 2, .precinct = 64, .layers = 3}), colour},
      {"PCRL precincts", colourIn({.codeStream = true, .order = 3, .precinct = 64, .layers = 3}), colour},
      {"CPRL precincts", colourIn({.codeStream = true, .order = 4, .precinct = 128, .layers = 3}), colour},
      {"progression changes", colourIn({.codeStream = true, .layers = 2, .progressionChanges = true}), colour},
      {"progression changes in the first of four tiles",
       colourIn({.codeStream = true, .tile = 160, .layers = 2, .progressionChanges = true}), colour},
      {"each pass terminated, 8 layers",
       PictureFiles::jpeg2000(grey, {.codeStream = true, .codeBlockStyle = 0x04, .layers = 8}), grey},
      {"bypass, 8 layers", PictureFiles::jpeg2000(grey, {.codeStream = true, .codeBlockStyle = 0x01, .layers = 8}),
       grey},
      {"every code-block style", colourIn({.codeStream = true, .codeBlockStyle = 0x3F, .layers = 3}), colour},
      {"SOP and EPH markers", colourIn(markers), colour},
      {"packet headers in PPT", PictureFiles::withPackedPacketHeaders(colourIn(markers), {}), colour},
      {"packet headers in PPM", PictureFiles::withPackedPacketHeaders(colourIn(markers), {.inMainHeader = true}),
       colour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pixels = decoded(c.bytes);
    ASSERT_TRUE(pixels);
    cv::Mat expected;
    cv::cvtColor(c.pixels, expected, c.pixels.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
    EXPECT_EQ(cv::norm(*pixels, expected, cv::NORM_INF), 0);
    const auto header = PictureHeader::read(c.bytes);
    ASSERT_TRUE(header->packets);
    EXPECT_GT(header->packets->tier2Bytes, 0u);
    EXPECT_LE(header->packets->tier2Bytes, header->coding.tier2Bytes(header->codeBlocks));
    // Unless a code-block's zero bit-planes leave it none of its band's fewer.
    const auto fewer = PictureHeader::read(PictureFiles::withOneBitPlaneFewer(c.bytes));
    if (fewer->packets) {
      EXPECT_EQ(fewer->packets->tier2Bytes, header->packets->tier2Bytes);
    }
  }
}

// The same code stream with each tile-part's count of its tile's parts
// (TNsot) one less, where it gives one.
PictureFiles::Bytes withPartCountsOneLess(PictureFiles::Bytes bytes) {
  for (size_t at = 0; at + 12 <= bytes.size(); ++at) {
    const bool isTilePart = bytes[at] == 0xFF && bytes[at + 1] == 0x90 && bytes[at + 2] == 0 && bytes[at + 3] == 10;
    if (isTilePart && bytes[at + 11] != 0) --bytes[at + 11];
  }
  return bytes;
}

// OpenJPEG counts a tile's parts one more than they say where the first
// tile's part after those they say has the index they say.
TEST(JPEG2000PacketsTest, TilePartsCountedOneShortDecode) {
  const cv::Mat colour = scene({301, 257}, CV_8UC3);
  const auto bytes = PictureFiles::jpeg2000(
      colour, {.codeStream = true, .tile = 128, .layers = 2, .tilePartsByResolution = true});
  EXPECT_TRUE(decoded(bytes));
  EXPECT_TRUE(decoded(withPartCountsOneLess(bytes)));
}

// The same code stream with its first PPM segment a byte shorter: written
// last first, it ends the packet headers, whose last run then says more bytes
// than the segments hold.
PictureFiles::Bytes withPackedMainHeadersCutShort(PictureFiles::Bytes bytes) {
  const size_t at = PictureFiles::mainHeaderSegment(bytes, 0x60);
  EXPECT_EQ(bytes.at(at + 1), 0x60) << "no PPM segment";
  const size_t length = bigEndian(bytes, at + 2, 2);
  bytes[at + 2] = uint8_t((length - 1) >> 8);
  bytes[at + 3] = uint8_t(length - 1);
  bytes.erase(bytes.begin() + std::ptrdiff_t(at + 1 + length));
  return bytes;
}

// Packet headers in PPM segments are read on from one tile to the next, in
// the order OpenJPEG decodes the tiles, and PPT segments in the order of their
// index, wherever they are written. Where OpenJPEG would take a tile's
// headers from another tile's run, the picture is refused.
TEST(JPEG2000PacketsTest, PacketHeadersPackedOverTilesAreReadAsOpenJpegReadsThem) {
  using Packing = PictureFiles::HeaderPacking;
  using Order = Packing::PartOrder;
  const Packing uncounted{.inMainHeader = true, .uncounted = true};
  const cv::Mat colour = scene({301, 257}, CV_8UC3);
  const auto oneTile = PictureFiles::jpeg2000(colour, {.codeStream = true, .layers = 3, .packetMarkers = true});
  // Nine tiles, each in a tile-part for each of its resolutions.
  const auto tiles = PictureFiles::jpeg2000(
      colour, {.codeStream = true, .tile = 128, .layers = 2, .packetMarkers = true, .tilePartsByResolution = true});
  const auto tilesOfOnePart =
      PictureFiles::jpeg2000(colour, {.codeStream = true, .tile = 128, .layers = 2, .packetMarkers = true});
  struct Case {
    std::string name;
    const PictureFiles::Bytes& codeStream;
    Packing packing;
  };
  const std::vector<Case> decode = {
      {"PPM over tiles", tiles, {.inMainHeader = true}},
      {"PPM in segments written last first, their indexes apart", tiles,
       {.inMainHeader = true, .segments = 7, .indexStep = 3}},
      {"PPM over tiles whose parts are not counted", tiles, uncounted},
      {"PPM over tiles written the last first", tiles, {.inMainHeader = true, .partOrder = Order::lastTileFirst}},
      {"PPM over tiles of a part each, not counted, without EOC", tilesOfOnePart,
       {.inMainHeader = true, .uncounted = true, .withoutEnd = true}},
      {"101 PPT segments written last first", oneTile, {.segments = 101}},
      {"PPT over tiles whose parts are interleaved, written last first, their indexes apart", tiles,
       {.segments = 3, .indexStep = 2, .partOrder = Order::interleaved}},
  };
  for (const Case& c : decode) {
    SCOPED_TRACE(c.name);
    const auto unpacked = decoded(c.codeStream);
    ASSERT_TRUE(unpacked);
    const auto packed = PictureFiles::withPackedPacketHeaders(c.codeStream, c.packing);
    const auto pixels = decoded(packed);
    EXPECT_TRUE(pixels);
    if (pixels) {
      EXPECT_EQ(cv::norm(*pixels, *unpacked, cv::NORM_INF), 0);
    }
    // The same packets, wherever their headers are: the same count.
    const auto count = PictureHeader::read(c.codeStream)->packets, packedCount = PictureHeader::read(packed)->packets;
    ASSERT_TRUE(count && packedCount);
    EXPECT_EQ(packedCount->tier2Bytes, count->tier2Bytes);
    EXPECT_EQ(packedCount->progressionSteps, count->progressionSteps);
  }
  // OpenJPEG, which decodes tile 0 first, would read the run of tile 1's
  // first part for tile 0's second where the parts are interleaved, and tile
  // 8's where they are not counted (decoded by index after EOC) but written
  // the last first. The tiles are refused as they are read, before any packet
  // (here a missing EPH would stop OpenJPEG too).
  const auto interleaved =
      PictureFiles::withPackedPacketHeaders(tiles, {.inMainHeader = true, .partOrder = Order::interleaved});
  const auto lastFirstUncounted = PictureFiles::withPackedPacketHeaders(
      tiles, {.inMainHeader = true, .partOrder = Order::lastTileFirst, .uncounted = true});
  EXPECT_FALSE(JPEG2000Tiles::read(interleaved, 0, 3, 9, {}));
  EXPECT_FALSE(JPEG2000Tiles::read(lastFirstUncounted, 0, 3, 9, {}));
  // Without EOC after the last tile-part OpenJPEG looks for the tiles it has
  // only some parts of from the last part's tile on (here tile 8), or, where
  // the code stream ends right there, stops (no tile here has one part): the
  // runs of the tiles before are never read.
  auto twoOtherBytes = PictureFiles::withPackedPacketHeaders(tiles, uncounted);
  twoOtherBytes.back() = 0xD8;
  EXPECT_FALSE(JPEG2000Tiles::read(twoOtherBytes, 0, 3, 9, {}));
  EXPECT_FALSE(JPEG2000Tiles::read(
      PictureFiles::withPackedPacketHeaders(tiles, {.inMainHeader = true, .uncounted = true, .withoutEnd = true}), 0, 3,
      9, {}));
  const std::vector<std::pair<std::string, PictureFiles::Bytes>> refuse = {
      {"PPM over tiles whose parts are interleaved", interleaved},
      {"PPM over tiles not counted, written the last first", lastFirstUncounted},
      {"PPM whose last run ends past its segments",
       withPackedMainHeadersCutShort(PictureFiles::withPackedPacketHeaders(tiles, {.inMainHeader = true}))},
      {"PPM index given twice",
       PictureFiles::withPackedPacketHeaders(tiles, {.inMainHeader = true, .segments = 2, .indexStep = 0})},
      {"PPT index given twice", PictureFiles::withPackedPacketHeaders(oneTile, {.segments = 2, .indexStep = 0})},
  };
  for (const auto& [name, bytes] : refuse) EXPECT_FALSE(decoded(bytes)) << name;
}

// Subsampled colour in the orders led by position, where components' precincts start apart.
TEST(JPEG2000PacketsTest, SubsampledPicturesInEveryOrderDecode) {
  const cv::Mat colour = scene({301, 257}, CV_8UC3);
  for (int order = 0; order <= 4; ++order) {
    for (const cv::Size subsampling : {cv::Size(2, 2), cv::Size(2, 1), cv::Size(3, 3)}) {
      SCOPED_TRACE(std::to_string(order) + ", " + std::to_string(subsampling.width) + " x " + std::to_string(subsampling.height));
      const Layout layout{.codeStream = true, .tile = order == 3 ? 128 : 0, .origin = {3, 63}, .order = order,
                          .precinct = 64, .layers = 2};
      const auto bytes = PictureFiles::jpeg2000YCC(colour, subsampling, layout);
      EXPECT_TRUE(decoded(bytes));
    }
  }
}

// A code-block of one bit-plane, in every layer, whose band's bit-planes are
// then said to be one fewer: its zero bit-planes leave it none. OpenJPEG
// would decode such a code-block as noise.
TEST(JPEG2000PacketsTest, ZeroBitPlanesPastTheBandAreRefused) {
  const auto bytes = PictureFiles::jpeg2000EmptyLayers({256, 256}, 3);
  EXPECT_TRUE(decoded(bytes));
  const auto fewer = PictureFiles::withOneBitPlaneFewer(bytes);
  ASSERT_TRUE(PictureHeader::read(fewer));
  EXPECT_FALSE(PictureHeader::read(fewer)->packets);
  EXPECT_FALSE(decoded(fewer));
  cv::Mat bgra(256, 256, CV_8UC4);
  EXPECT_FALSE(JPEG2000Decoder::decode(fewer, bgra, {}, PictureHeader::read(bytes)->tier2Bytes()));
}

}  // namespace
}  // namespace Quellora::platform::imaging
