#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEG2000Packets.h"
#include "platform/imaging/JPEG2000Progression.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/imaging/PNGCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/CostInChild.h"
#include "testing/support/LogCapture.h"

// Hostile pictures decoded in a forked child under a CPU-time limit: whether
// they are refused or decoded, how far the child's peak resident size rises
// (a picture refused from its header never has its pixels or planes made),
// and what of them is never read. Their CPU time is measured in ImagingBench.
namespace Quellora::platform::imaging {
namespace {

using testing::costInChild;
using testing::fixtures::PictureFiles;

cv::Mat greyRamp(int side) {
  cv::Mat grey(side, side, CV_8U);
  for (int y = 0; y < side; ++y) grey.row(y).setTo(y * 255 / side);
  return grey;
}

cv::Mat noise(int width, int height, int type) {
  cv::Mat pixels(height, width, type);
  cv::RNG(7).fill(pixels, cv::RNG::UNIFORM, 0, 256);
  return pixels;
}

constexpr uint64_t MiB = 1 << 20;
// JPEG 2000 code-block styles: each coding pass terminated, selective arithmetic bypass.
constexpr int terminated = 0x04, bypass = 0x01;

TEST(ImageDecodingCostTest, ProgressiveJpegWithManyScansIsRefusedBeforeDecoding) {
  // Flat grey: each repeated scan is a few bytes, and still a pass over every block.
  const cv::Mat grey(4096, 4096, CV_8U, cv::Scalar(128));
  const Bytes phoneLike = PictureFiles::progressiveJPEG(grey, 10);
  const Bytes repeated = PictureFiles::progressiveJPEG(grey, 800);
  EXPECT_LT(repeated.size(), 400u << 10);
  ASSERT_EQ(PictureHeader::read(repeated)->scans, 800);
  ASSERT_EQ(PictureHeader::read(phoneLike)->scans, 10);
  const auto refused = costInChild([&] { return ImageCodec::decode(repeated, ImageCodec::artworkBudget).has_value(); });
  ASSERT_TRUE(refused) << "the child ran past its CPU limit";
  EXPECT_FALSE(refused->answer);
  // Refused from its header: neither its 64 MiB of pixels nor libjpeg's 32 MiB of coefficients are made.
  EXPECT_LT(refused->peakGrowth, 16 * MiB) << "decoded before it was refused";
  const auto decoded = costInChild([&] { return ImageCodec::decode(phoneLike, ImageCodec::artworkBudget).has_value(); });
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->answer) << "a phone's ten scans";
}

TEST(ImageDecodingCostTest, JpegScansHiddenBehindStuffingAreRefused) {
  // Within the chip budget; libjpeg reads every scan behind FF 00, the walk took each run of them for a segment.
  const Bytes hidden = PictureFiles::progressiveJPEGWithHiddenScans(cv::Mat(2048, 2048, CV_8U, cv::Scalar(128)), 2000);
  EXPECT_LT(hidden.size(), 128u << 10);
  for (const uint64_t budget : {ImageCodec::artworkBudget, ImageCodec::chipImageBudget}) {
    SCOPED_TRACE(budget);
    const auto cost = costInChild([&] { return ImageCodec::decode(hidden, budget).has_value(); });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_FALSE(cost->answer);
    // Refused from its header: libjpeg never keeps the 8 MiB of coefficients of a progressive picture.
    EXPECT_LT(cost->peakGrowth, 4 * MiB) << "refused only by the decoder";
  }
  // Past the walk, the decoder itself stops after ImageCodec::maxScans of them (each about 3 ms here): all
  // 2000 would take about 6 s, past the child's limit.
  const auto decoder = costInChild(
      [&] {
        cv::Mat bgra(2048, 2048, CV_8UC4);
        return JPEGCodec::decode(hidden, bgra, {});
      },
      2);
  ASSERT_TRUE(decoder) << "the child ran past its CPU limit";
  EXPECT_FALSE(decoder->answer);
}

// Code-blocks of 4 x 4 over 2048 x 2048 pixels, which the decoder would set up
// before it reads any: said by the COD segment, or by a COD hidden in an
// unknown segment, where OpenJPEG finds it as it searches past that segment
// for a marker it knows.
TEST(ImageDecodingCostTest, Jpeg2000WithSmallCodeBlocksIsRefusedBeforeDecoding) {
  const Bytes stream = PictureFiles::jpeg2000(greyRamp(2048), {.codeStream = true});
  EXPECT_EQ(PictureHeader::read(PictureFiles::withCodeBlocks(stream, 32))->coding.smallestCodeBlock(), 1024u);
  struct Case {
    const char* name;
    Bytes tiny;   // 4 x 4 code-blocks
    Bytes sound;  // a small picture whose code-blocks, given the same way, decode
  };
  const Case cases[] = {
      // Made with 32 x 32 code-blocks, a picture decodes.
      {"in the COD segment", PictureFiles::withCodeBlocks(stream, 4),
       PictureFiles::jpeg2000(greyRamp(256), {.codeStream = true, .codeBlock = 32})},
      // The walk searches as OpenJPEG does; hidden the same way, code-blocks of 64 x 64 decode.
      {"in a COD hidden in an unknown segment", PictureFiles::jpeg2000CodingStyleInUnknownSegment(stream, 4),
       PictureFiles::jpeg2000CodingStyleInUnknownSegment(PictureFiles::jpeg2000(greyRamp(256), {.codeStream = true}),
                                                         64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.tiny.size(), 64u << 10);
    EXPECT_EQ(PictureHeader::read(c.tiny)->coding.smallestCodeBlock(), 16u);
    for (const uint64_t budget : {ImageCodec::artworkBudget, ImageCodec::chipImageBudget}) {
      SCOPED_TRACE(budget);
      const auto cost = costInChild([&] { return ImageCodec::decode(c.tiny, budget).has_value(); });
      ASSERT_TRUE(cost) << "the child ran past its CPU limit";
      EXPECT_FALSE(cost->answer);
      EXPECT_LT(cost->peakGrowth, 16 * MiB);
    }
    // The decoder itself checks the code-blocks OpenJPEG read, before it sets any up.
    cv::Mat bgra(2048, 2048, CV_8UC4, cv::Scalar::all(0));
    const auto cost =
        costInChild([&] { return JPEG2000Decoder::decode(c.tiny, bgra, {}, PictureHeader::read(c.tiny)->tier2Bytes()); });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_FALSE(cost->answer);
    EXPECT_LT(cost->peakGrowth, 16 * MiB);
    EXPECT_TRUE(ImageCodec::decode(c.sound));
  }
}

TEST(ImageDecodingCostTest, Jpeg2000CodingPassesAreBoundedByThePrecision) {
  // Every code-block claims 88 passes (30 bit-planes) over 8-bit samples and one byte of data.
  const Bytes hostile = PictureFiles::jpeg2000EmptyCodingPasses({3200, 3200}, 88);
  EXPECT_LT(hostile.size(), 16u << 10);
  ASSERT_TRUE(PictureHeader::read(hostile));
  EXPECT_EQ(PictureHeader::read(hostile)->coding.bitPlanes(), 30);
  const auto cost = costInChild([&] { return ImageCodec::decode(hostile, ImageCodec::artworkBudget).has_value(); });
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_FALSE(cost->answer);
  EXPECT_LT(cost->peakGrowth, 16 * MiB) << "decoded before it was refused";
  // The decoder itself checks the bit-planes OpenJPEG read.
  cv::Mat bgra(3200, 3200, CV_8UC4, cv::Scalar::all(0));
  const auto decoderCost =
      costInChild([&] { return JPEG2000Decoder::decode(hostile, bgra, {}, PictureHeader::read(hostile)->tier2Bytes()); });
  ASSERT_TRUE(decoderCost) << "the child ran past its CPU limit";
  EXPECT_FALSE(decoderCost->answer);
  // As many bit-planes as the precision allows decode, and so do lossy pictures, whose
  // quantizer is finer than the samples in the bands of the deeper levels.
  EXPECT_EQ(PictureHeader::read(PictureFiles::jpeg2000EmptyCodingPasses({256, 256}, 37))->coding.bitPlanes(),
            8 + ImageCodec::maxBitPlanesOverPrecision);
  EXPECT_TRUE(ImageCodec::decode(PictureFiles::jpeg2000EmptyCodingPasses({256, 256}, 37)));
  cv::Mat deep;
  greyRamp(512).convertTo(deep, CV_16U, 257);
  for (const cv::Mat& lossy : {greyRamp(512), deep}) {
    EXPECT_TRUE(ImageCodec::decode(PictureFiles::jpeg2000(lossy, {.compression = 20}))) << lossy.depth();
  }
}

TEST(ImageDecodingCostTest, Jpeg2000LayersAreCountedInWhatAPictureMayTake) {
  // 3212 x 3212 grey in one tile, decoded in ten bands: 10201 code-blocks of
  // 32 x 32, each in every layer with one coding pass and no data, six bits of
  // packet header a layer. Tier 2 keeps a chunk of every code-block a layer,
  // again for each band.
  struct Case {
    int layers;
    bool admitted;  // within the camera frame budget
  };
  for (const Case& c : {Case{1, true}, Case{40, false}, Case{160, false}, Case{530, false}}) {
    SCOPED_TRACE(c.layers);
    const Bytes layered = PictureFiles::jpeg2000EmptyLayers({3212, 3212}, c.layers);
    const auto header = PictureHeader::read(layered);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->coding.layers(), c.layers);
    EXPECT_EQ(header->tier2Copies, 10u);
    const auto cost =
        costInChild([&] { return ImageCodec::decode(layered, ImageCodec::cameraFrameBudget).has_value(); });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_EQ(cost->answer, c.admitted);
    // Whatever its layers, a picture's peak stays within what admitted it.
    EXPECT_LT(cost->peakGrowth, c.admitted ? header->decodingBytes() : 16 * MiB);
  }
}

TEST(ImageDecodingCostTest, TheJpeg2000DecoderKeepsTier2WithinWhatItIsGiven) {
  // A pass a layer, as many as 13 bit-planes allow.
  const Bytes one = PictureFiles::jpeg2000EmptyLayers({3212, 3212}, 1);
  const Bytes layered = PictureFiles::jpeg2000EmptyLayers({3212, 3212}, 37, {.bitPlanes = 13});
  const auto header = PictureHeader::read(layered);
  ASSERT_TRUE(header);
  const uint64_t copy = header->coding.tier2Bytes(header->codeBlocks);
  cv::Mat bgra(3212, 3212, CV_8UC4, cv::Scalar::all(0));
  // It counts the layers OpenJPEG read against what the header walk promised.
  const auto refused =
      costInChild([&] { return JPEG2000Decoder::decode(layered, bgra, {}, PictureHeader::read(one)->tier2Bytes()); });
  ASSERT_TRUE(refused) << "the child ran past its CPU limit";
  EXPECT_FALSE(refused->answer);
  EXPECT_LT(refused->peakGrowth, 16 * MiB);
  // Given room for two copies of tier 2 of its ten bands, it holds no more:
  // the picture's pixels and planes, as one layer takes them, and two copies.
  const auto onePeak = costInChild([&] { return JPEG2000Decoder::decode(one, bgra, {}, copy); });
  const auto twoCopies = costInChild([&] { return JPEG2000Decoder::decode(layered, bgra, {}, 2 * copy); });
  ASSERT_TRUE(onePeak && twoCopies) << "a child ran past its CPU limit";
  EXPECT_TRUE(onePeak->answer);
  EXPECT_TRUE(twoCopies->answer);
  EXPECT_LT(twoCopies->peakGrowth, onePeak->peakGrowth + 2 * copy);
}

// What tier 2 keeps of a JPEG 2000 picture, for all its bands, by the layers
// and segments its code-blocks' bit-planes allow.
uint64_t tier2ByBitPlanes(const PictureHeader& header) {
  return header.coding.tier2Bytes(header.codeBlocks) * header.tier2Copies;
}

// What a JPEG 2000 picture takes by its header, tier 2 counted by the layers
// and segments its code-blocks' bit-planes allow, not by what its packets announce.
uint64_t byBitPlanes(const PictureHeader& header) {
  const uint64_t rest = header.decodingBytes() - header.tier2Bytes();
  return rest + tier2ByBitPlanes(header);
}

// Whether a record of the imaging log starts with `prefix`.
bool logged(const testing::LogCapture& log, const std::string& prefix) {
  const auto messages = log.messages("imaging");
  return std::any_of(messages.begin(), messages.end(), [&](const auto& line) { return line.starts_with(prefix); });
}

// Whether `decode` answers `admitted`, and when it refuses, the imaging log
// it writes says `why` at the start of a record.
bool answersSayingWhy(const std::function<bool()>& decode, bool admitted, const std::string& why) {
  testing::LogCapture log("");
  const bool decoded = decode();
  return decoded == admitted && (decoded || logged(log, why));
}

TEST(ImageDecodingCostTest, Jpeg2000PassesPastTheBitPlanesAreChargedForTheSegmentsTheyOpen) {
  // Grey in one tile of 32 x 32 code-blocks of one bit-plane, each given 164
  // empty passes in every layer: a segment each when every pass is
  // terminated; ten, then two and one in turn with bypass; 109, then 55 in
  // the plain style. OpenJPEG's tier 2 keeps a segment record and a data
  // chunk for each, whatever the bit-planes allow; its tier 1 decodes one
  // pass. By their headers alone, each file is within its budget.
  struct Case {
    const char* name;
    cv::Size size;
    int layers;
    int style;
    uint64_t budget;
    bool admitted;
  };
  const Case cases[] = {
      {"artwork, each pass terminated", {2896, 2896}, 1, terminated, ImageCodec::artworkBudget, false},
      {"artwork, bypass, 4 layers", {2896, 2896}, 4, bypass, ImageCodec::artworkBudget, false},
      {"chip image, each pass terminated, 4 layers", {2048, 2048}, 4, terminated, ImageCodec::chipImageBudget, false},
      {"camera frame, each pass terminated", {3212, 3212}, 1, terminated, ImageCodec::cameraFrameBudget, false},
      {"artwork, plain: two segments", {2896, 2896}, 1, 0, ImageCodec::artworkBudget, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes passes =
        PictureFiles::jpeg2000EmptyLayers(c.size, c.layers, {.passes = 164, .codeBlockStyle = c.style});
    EXPECT_LT(passes.size(), 2u << 20);
    const auto header = PictureHeader::read(passes);
    ASSERT_TRUE(header && header->packets);
    EXPECT_LE(byBitPlanes(*header), c.budget);
    const auto cost = costInChild([&] {
      return answersSayingWhy([&] { return ImageCodec::decode(passes, c.budget).has_value(); }, c.admitted,
                              "Picture refused: its code-blocks' passes take ");
    });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << (c.admitted ? "refused" : "decoded, or refused without saying why");
    EXPECT_LT(cost->peakGrowth, c.admitted ? header->decodingBytes() : 16 * MiB);
    // The decoder itself counts the passes OpenJPEG will read, against the
    // room it is given, here what the bit-planes alone would have promised,
    // and holds no more: the plain style's two segments fit in it, band by band.
    const auto decoder = costInChild([&] {
      cv::Mat bgra(c.size, CV_8UC4);
      return JPEG2000Decoder::decode(passes, bgra, {}, tier2ByBitPlanes(*header));
    });
    ASSERT_TRUE(decoder) << "the child ran past its CPU limit";
    EXPECT_EQ(decoder->answer, c.admitted);
    EXPECT_LT(decoder->peakGrowth, c.admitted ? byBitPlanes(*header) : 16 * MiB);
    // A pass a layer, no more than two bit-planes allow, decodes within what its header promised.
    const Bytes honest =
        PictureFiles::jpeg2000EmptyLayers(c.size, c.layers, {.codeBlockStyle = c.style, .bitPlanes = 2});
    const auto decoded = costInChild([&] { return ImageCodec::decode(honest, c.budget).has_value(); });
    ASSERT_TRUE(decoded) << "the child ran past its CPU limit";
    EXPECT_TRUE(decoded->answer);
    EXPECT_LT(decoded->peakGrowth, PictureHeader::read(honest)->decodingBytes());
  }
}

// Whether `bytes` decodes within `budget` to the pixels `expected` decodes to.
bool decodesAs(const Bytes& bytes, const Bytes& expected, uint64_t budget) {
  const auto image = ImageCodec::decode(bytes, budget);
  const auto reference = ImageCodec::decode(expected, budget);
  return image && reference && cv::norm(matOf(*image->bitmap()), matOf(*reference->bitmap()), cv::NORM_INF) == 0;
}

// Code-blocks given more coding passes than their bit-planes allow, after all
// those they allow, as real encoders give them: OpenJPEG's tier 1 decodes none of them.
TEST(ImageDecodingCostTest, Jpeg2000PassesPastTheBitPlanesDecodeAsIfAbsent) {
  struct Case {
    const char* name;
    PictureFiles::Jpeg2000Layout layout;
    int every, passes;
    bool newSegments;  // the passes open segments tier 2 keeps
  };
  const PictureFiles::Jpeg2000Layout laidOut{.codeStream = true, .codeBlock = 32, .precinct = 64};
  auto irreversible = laidOut;
  irreversible.compression = 1;
  irreversible.layers = 2;
  const Case cases[] = {
      // Irreversible in two layers, as a cinema encoder writes: one in 25 of
      // the last layer's code-blocks given 141 passes more, in one packet.
      {"irreversible, a few code-blocks far past", irreversible, 25, 141, true},
      // Lossless in one layer: one in four code-blocks given 8 passes more.
      {"lossless, many code-blocks a little past", laidOut, 4, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes coded = PictureFiles::jpeg2000(noise(512, 512, CV_8U), c.layout);
    const Bytes past = PictureFiles::withExtraCodingPasses(coded, c.every, c.passes);
    const auto header = PictureHeader::read(past);
    ASSERT_TRUE(header && header->packets);
    ASSERT_NE(past, coded);
    EXPECT_EQ(header->packets->tier2Bytes > PictureHeader::read(coded)->packets->tier2Bytes, c.newSegments);
    const auto cost = costInChild([&] { return decodesAs(past, coded, ImageCodec::chipImageBudget); });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << "refused, or not the picture without those passes";
    EXPECT_LT(cost->peakGrowth, header->decodingBytes());
  }
}

TEST(ImageDecodingCostTest, Jpeg2000SegmentsOpenJpegMeetsOnlyAfterDecodingATileAreRefused) {
  // The chip image bomb of 164 passes, each terminated, in 4 layers, in one
  // tile-part that says it is the tile's only one. OpenJPEG decodes the tile
  // as soon as it has read that part, and only then meets what follows: a
  // progression change that ends every layer at once, right after the data
  // or in a further tile-part the count leaves out. It refuses either, too late.
  const Bytes bomb = PictureFiles::jpeg2000EmptyLayers({2048, 2048}, 4, {.passes = 164, .codeBlockStyle = terminated});
  ASSERT_LE(byBitPlanes(*PictureHeader::read(bomb)), ImageCodec::chipImageBudget);
  const Bytes noLayers{0xFF, 0x5F, 0, 9, 0, 0, 0, 0, 1, 1, 0};  // POC: LRCP up to layer 0
  const auto beforeTheEnd = [&](const Bytes& segments) {
    Bytes bytes(bomb.begin(), bomb.end() - 2);
    bytes.insert(bytes.end(), segments.begin(), segments.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
  };
  Bytes furtherPart{0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 25, 1, 2};  // SOT: tile 0, part 1 of 2
  furtherPart.insert(furtherPart.end(), noLayers.begin(), noLayers.end());
  furtherPart.insert(furtherPart.end(), {0xFF, 0x93});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {{"after the tile-part's data", beforeTheEnd(noLayers)},
                        {"in a tile-part past the tile's count", beforeTheEnd(furtherPart)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cost = costInChild([&] { return ImageCodec::decode(c.bytes, ImageCodec::chipImageBudget).has_value(); });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_FALSE(cost->answer);
    EXPECT_LT(cost->peakGrowth, 16 * MiB);
  }
}

// What decoding `bytes` in bands, each given what the header says tier 2 keeps of it, cost in a child.
std::optional<testing::ChildCost> bandedDecodeCost(const Bytes& bytes) {
  const auto header = PictureHeader::read(bytes);
  if (!header) return std::nullopt;
  return costInChild([&] {
    cv::Mat bgra(int(header->height), int(header->width), CV_8UC4);
    return JPEG2000Decoder::decode(bytes, bgra, {}, header->tier2Bytes());
  });
}

TEST(ImageDecodingCostTest, Jpeg2000CodeBlockStylesAreCountedInWhatTier2Keeps) {
  // 2896 x 2896 grey in one tile, decoded in 8 bands: every 32 x 32
  // code-block given all the passes 13 bit-planes allow, in one segment; a
  // segment each, every pass terminated; ten, then two and one in turn with
  // bypass. What tier 2 keeps of those segments is counted, for every band.
  const auto coded = [](int style) {
    return PictureFiles::jpeg2000EmptyLayers({2896, 2896}, 1,
                                             {.passes = 37, .codeBlockStyle = style, .bitPlanes = 13});
  };
  const Bytes plain = coded(0);
  const auto plainCost = bandedDecodeCost(plain);
  ASSERT_TRUE(plainCost) << "the child ran past its CPU limit";
  EXPECT_TRUE(plainCost->answer);
  const uint64_t plainCount = PictureHeader::read(plain)->tier2Bytes();
  for (const int style : {terminated, bypass}) {
    SCOPED_TRACE(style);
    const Bytes bytes = coded(style);
    const auto cost = bandedDecodeCost(bytes);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer);
    EXPECT_LT(cost->peakGrowth, plainCost->peakGrowth + (PictureHeader::read(bytes)->tier2Bytes() - plainCount));
  }
  // Lossless pictures OpenJPEG writes in layers of growing rates, as
  // opj_compress -M 4 and -M 1 do, in three bands.
  const cv::Mat scene = noise(1600, 1600, CV_8U);
  for (const auto& [style, layers] : {std::pair{terminated, 8}, std::pair{bypass, 20}}) {
    SCOPED_TRACE(layers);
    const Bytes bytes = PictureFiles::jpeg2000(scene, {.codeBlockStyle = style, .layers = layers});
    const auto cost = bandedDecodeCost(bytes);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer);
    EXPECT_LT(cost->peakGrowth, PictureHeader::read(bytes)->decodingBytes());
  }
}

TEST(ImageDecodingCostTest, Jpeg2000PacketReadingWalksOnlyWherePacketsStart) {
  // 4096 x 4096 in two components of two resolutions, where packets may start
  // every 8 or 2 samples across and down, walked again in each of 31
  // progression changes: OpenJPEG walks 262,144 or 4 million positions a
  // resolution, at each resolution a change names, up to 255, and meets a few
  // thousand packets, all at the two resolutions there are. The walk takes
  // about 20 ms; one of every position, 0.3 s, 0.4 s and 7 s, the last past
  // the child's limit (ImagingBench holds the cost).
  struct Case {
    const char* name;
    int precinct, resolutionEnd;
  };
  const Case cases[] = {{"8 samples apart, the resolutions there are", 8, 2},
                        {"8 samples apart, resolutions up to 255", 8, 255},
                        {"2 samples apart, resolutions up to 255", 2, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = PictureFiles::jpeg2000ProgressionChanges(4096, c.precinct, 31, c.resolutionEnd);
    const auto header = PictureHeader::read(bytes);
    ASSERT_TRUE(header);
    const JPEG2000Grid grid{0, 0, 4096, 4096, 0, 0, 4096, 4096, 1, 1, {{1, 1}, {1, 1}}};
    // The packet headers alone, before OpenJPEG decodes anything.
    const auto cost = costInChild(
        [&] { return JPEG2000Packets::read(bytes, 0, grid, header->coding, {}).has_value(); }, 2);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer);
  }
}

TEST(ImageDecodingCostTest, Jpeg2000ProgressionWalksFarBeyondThePrecinctsAreRefused) {
  // 1024 x 1024 in two components of one resolution, in precincts of 1 x 1024
  // and 1024 x 1: OpenJPEG looks for packets at each of the million sample
  // positions, for each resolution a progression change names, where 2,048
  // empty packets start at the one resolution there is.
  struct Case {
    const char* name;
    int changes, resolutionEnd;
    uint64_t steps;  // OpenJPEG's: changes x (resolutions named x positions x components + packets)
    bool admitted;
  };
  const Case cases[] = {
      {"31 changes naming 255 resolutions", 31, 255, 31 * (255 * (1ull << 20) * 2 + 2048), false},
      {"one change naming the one resolution", 1, 1, (1ull << 20) * 2 + 2048, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes thin = PictureFiles::jpeg2000ThinPrecincts(1024, c.changes, c.resolutionEnd);
    const auto header = PictureHeader::read(thin);
    ASSERT_TRUE(header && header->packets);
    EXPECT_EQ(header->progressionSteps(), c.steps);
    const auto cost = costInChild(
        [&] {
          return answersSayingWhy([&] { return ImageCodec::decode(thin, ImageCodec::artworkBudget).has_value(); },
                                  c.admitted, "Picture refused: OpenJPEG's progression walk takes 16578050048 steps");
        },
        3);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << (c.admitted ? "refused" : "decoded, or refused without saying why");
    EXPECT_LT(cost->peakGrowth, c.admitted ? header->decodingBytes() : 16 * MiB);
    // The decoder itself counts the walk on what OpenJPEG read.
    const auto decoder = costInChild(
        [&] {
          cv::Mat bgra(1024, 1024, CV_8UC4);
          return JPEG2000Decoder::decode(thin, bgra, {}, header->tier2Bytes()) == c.admitted;
        },
        3);
    ASSERT_TRUE(decoder) << "the child ran past its CPU limit";
    EXPECT_TRUE(decoder->answer);
    EXPECT_LT(decoder->peakGrowth, c.admitted ? header->decodingBytes() : 16 * MiB);
  }
}

// Pictures refused by their headers alone are refused before their packet
// headers are read: past the pixels, a million code-blocks in a packet, whose
// reading takes 59 MiB; past every budget by its layers, in 16 tiles of
// 2^26 empty packets each past the one byte of data, whose reading takes
// about 9 s.
TEST(ImageDecodingCostTest, Jpeg2000PacketHeadersAreReadOnlyWhereTheHeaderAdmitsThePicture) {
  const Bytes layers = PictureFiles::jpeg2000LayersPastTheData(4096, 1024, 0xFFFF);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string line;
  };
  const Case cases[] = {
      {"past the pixels", PictureFiles::jpeg2000EmptyLayers({32768, 32768}, 1),
       "Picture refused: 32768 x 32768 pixels, past the 50000000 allowed"},
      {"past the budget by its layers", layers, "Picture refused: its decoding needs "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 2u << 20);
    const auto cost = costInChild(
        [&] {
          return answersSayingWhy([&] { return ImageCodec::decode(c.bytes, ImageCodec::artworkBudget).has_value(); },
                                  false, c.line);
        },
        3);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << "decoded, or refused for another reason";
    EXPECT_LT(cost->peakGrowth, 16 * MiB) << "its packet headers were read";
  }
  // Given all its header promises, the decoder stops reading packet headers
  // at the second tile, where OpenJPEG's walk passes its limit.
  const uint64_t promised = PictureHeader::read(layers)->tier2Bytes();
  const auto decoder = costInChild(
      [&] {
        cv::Mat bgra(4096, 4096, CV_8UC4);
        return answersSayingWhy([&] { return JPEG2000Decoder::decode(layers, bgra, {}, promised); }, false,
                                "Picture refused: OpenJPEG's progression walk takes ");
      },
      3);
  ASSERT_TRUE(decoder) << "the child ran past its CPU limit";
  EXPECT_TRUE(decoder->answer) << "decoded, or refused for another reason";
}

TEST(ImageDecodingCostTest, AStopEndsTheJpeg2000PacketOrderWhereNoPacketIsNew) {
  // A tile of 4096 x 4096 samples in a million precincts of 1 x 16, in 4
  // layers, visited again in each of 31 progression changes: past the first
  // change no packet is new. The stop comes with the last new packet.
  using Progression = JPEG2000Progression;
  const Progression::Area tile{0, 0, 4096, 4096};
  const std::vector<Progression::Component> components{{1, 1, {{0, 4, 4096, 256}}}};
  const uint64_t packets = 4 * 4096 * 256;
  struct Case {
    const char* name;
    uint32_t order;
  };
  for (const Case& c : {Case{"LRCP", 0}, Case{"RPCL", 2}}) {
    SCOPED_TRACE(c.name);
    JPEG2000Tile coding;
    coding.order = c.order;
    coding.layers = 4;
    coding.changes.assign(31, {0, 0, 4, 1, 1, c.order});
    const auto cost = costInChild([&] {
      std::stop_source stop;
      uint64_t read = 0;
      const bool visited = Progression::visit(tile, components, coding, stop.get_token(), [&](const auto&) {
        if (++read == packets) stop.request_stop();
        return true;
      });
      return stop.stop_requested() && !visited;
    });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << "the visit went on after the stop";
  }
}

TEST(ImageDecodingCostTest, Jpeg2000BitPlanesTakeTheLatestGuardBitsWithEveryBandsExponent) {
  // The main header's QCD gives every band exponent 15 and no guard bits; the
  // tile-part's, 7 guard bits and band 0 only. The decoder takes the level-1
  // bands over 15 + 7 - 1 bit-planes, where 8-bit samples allow 13.
  const Bytes mixed =
      PictureFiles::jpeg2000MixedQuantization(PictureFiles::jpeg2000(greyRamp(3212), {.codeStream = true}));
  const auto header = PictureHeader::read(mixed);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->coding.bitPlanes(), 21 - 1);
  const auto cost = costInChild([&] { return ImageCodec::decode(mixed, ImageCodec::cameraFrameBudget).has_value(); });
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_FALSE(cost->answer);
  EXPECT_LT(cost->peakGrowth, 16 * MiB) << "decoded before it was refused";
  // The decoder itself keeps the guard bits of the tile-part's QCD with the exponents OpenJPEG read.
  cv::Mat bgra(3212, 3212, CV_8UC4, cv::Scalar::all(0));
  const auto decoderCost = costInChild([&] { return JPEG2000Decoder::decode(mixed, bgra, {}, header->tier2Bytes()); });
  ASSERT_TRUE(decoderCost) << "the child ran past its CPU limit";
  EXPECT_FALSE(decoderCost->answer);
}

TEST(ImageDecodingCostTest, TheJpeg2000DecoderChecksTheBitPlanesOfEveryResolutionCount) {
  // Exponent 30 in every band, over 8-bit samples: the walk refuses it, and so
  // does the decoder on what OpenJPEG read, which gives no exponents for 33 resolutions.
  for (const int levels : {31, 32}) {
    SCOPED_TRACE(levels);
    const Bytes deep = PictureFiles::jpeg2000EmptyLevels(levels, 30);
    EXPECT_FALSE(ImageCodec::decode(deep));
    cv::Mat bgra(1, 1, CV_8UC4);
    EXPECT_FALSE(JPEG2000Decoder::decode(deep, bgra, {}, PictureHeader::read(deep)->tier2Bytes()));
  }
  EXPECT_TRUE(ImageCodec::decode(PictureFiles::jpeg2000EmptyLevels(31, 8)));
}

TEST(ImageDecodingCostTest, TheJpeg2000WalkIsLinearInTheFileAndStopsWhenAsked) {
  // About 1 MB of tile-parts that each end inside their own header: going back
  // from each over the headers after it would cost the square of their number.
  const Bytes goingBack = PictureFiles::jpeg2000TilePartsEndingInTheirHeaders(65'000);
  EXPECT_GT(goingBack.size(), 1'000'000u);
  // Going back from each runs past the child's limit.
  const auto cost = costInChild([&] { return PictureHeader::read(goingBack).has_value(); }, 2);
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_FALSE(cost->answer);
  // A thousand honest tiles are walked, unless a stop is requested.
  const Bytes tiled = PictureFiles::jpeg2000(greyRamp(1024), {.codeStream = true, .tile = 32});
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_TRUE(PictureHeader::read(tiled));
  EXPECT_FALSE(PictureHeader::read(tiled, stopped.get_token()));
}

TEST(ImageDecodingCostTest, PngTextChunksAreSkippedUnread) {
  const Bytes plain = PictureFiles::png(greyRamp(64));
  // 300 chunks of a mebibyte of text each, in about 300 KB.
  const Bytes texts = PictureFiles::withTextChunks(plain, 300, MiB);
  EXPECT_LT(texts.size(), 512u << 10);
  // libpng would inflate each text and keep it: 300 MiB.
  const auto cost = costInChild([&] { return decodesAs(texts, plain, ImageCodec::artworkBudget); });
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_TRUE(cost->answer);
  EXPECT_LT(cost->peakGrowth, 16 * MiB);
}

// Two protected pages, of a PNG's bytes or of a picture's pixels: the access
// that touches the first requests the stop, one that touches the later page
// went on after it, or read what is never to be read where there is no stop
// page. Each fault opens its page again.
struct GuardedPages {
  std::stop_source stop;
  char* stopPage = nullptr;
  char* laterPage = nullptr;
  bool touchedLaterPage = false;
};
GuardedPages* guardedPages = nullptr;
const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));

void stopOrMarkAndOpenThePage(int, siginfo_t* fault, void*) {
  auto* address = static_cast<char*>(fault->si_addr);
  const auto within = [&](char* page) { return page && address >= page && address < page + pageSize; };
  char* page = within(guardedPages->stopPage) ? guardedPages->stopPage
               : within(guardedPages->laterPage) ? guardedPages->laterPage
                                                 : nullptr;
  if (!page) {
    signal(SIGSEGV, SIG_DFL);  // any other fault crashes as usual
    return;
  }
  if (page == guardedPages->stopPage) {
    guardedPages->stop.request_stop();
  } else {
    guardedPages->touchedLaterPage = true;
  }
  mprotect(page, pageSize, PROT_READ | PROT_WRITE);
}

// Protects `guard`'s pages; a fault on them goes to stopOrMarkAndOpenThePage.
void protect(GuardedPages& guard) {
  guardedPages = &guard;
  struct sigaction onFault {};
  onFault.sa_sigaction = stopOrMarkAndOpenThePage;
  onFault.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &onFault, nullptr);
  if (guard.stopPage) mprotect(guard.stopPage, pageSize, PROT_NONE);
  mprotect(guard.laterPage, pageSize, PROT_NONE);
}

// The first whole page of `bytes` from `offset` on.
char* pageFrom(const Bytes& bytes, size_t offset) {
  const auto address = reinterpret_cast<uintptr_t>(bytes.data()) + offset;
  return reinterpret_cast<char*>((address + pageSize - 1) & ~uintptr_t(pageSize - 1));
}

TEST(ImageDecodingCostTest, PngImageDataAfterTheLastRowIsNotInflated) {
  struct Case {
    const char* name;
    cv::Mat pixels;
    bool interlaced;
  };
  const Case cases[] = {
      {"1 x 1 grey", cv::Mat(1, 1, CV_8U, cv::Scalar(99)), false},
      {"1 x 1 interlaced", cv::Mat(1, 1, CV_8U, cv::Scalar(99)), true},
      {"one column, interlaced", noise(1, 9, CV_8UC3), true},
      {"three rows of noise", noise(300, 3, CV_8UC3), false},
      {"noise, interlaced", noise(97, 61, CV_8UC4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes plain = PictureFiles::png(c.pixels, {.interlaced = c.interlaced});
    // 512 MiB of zeros after the rows, in about 512 KB.
    const Bytes tailed = PictureFiles::withDeflatedTail(plain, 512);
    EXPECT_LT(tailed.size(), plain.size() + (600u << 10));
    // The middle of the tail is never read.
    const auto cost = costInChild([&] {
      GuardedPages guard;
      guard.laterPage = pageFrom(tailed, tailed.size() / 2);
      protect(guard);
      return decodesAs(tailed, plain, ImageCodec::artworkBudget) && !guard.touchedLaterPage;
    });
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << "not decoded, or the image data was read on past the last row";
    EXPECT_LT(cost->peakGrowth, 16 * MiB);
  }
}

TEST(ImageDecodingCostTest, AStopWhileAPngRowIsReadEndsTheRead) {
  // One row of noise: its 48 KB of image data are all read while libpng
  // decodes that one row, past every check between rows.
  const int width = 16384;
  const Bytes png = PictureFiles::png(noise(width, 1, CV_8UC3));
  ASSERT_GT(png.size(), size_t(width) * 3);
  const auto cost = costInChild([&] {
    GuardedPages guard;
    guard.stopPage = pageFrom(png, 8 << 10);
    guard.laterPage = pageFrom(png, 32 << 10);
    protect(guard);
    cv::Mat row(1, width, CV_8UC4);
    const bool decoded = PNGCodec::decode(png, row, guard.stop.get_token());
    // The stop came inside the row's data, and the read ended within a piece of it.
    return guard.stop.stop_requested() && !guard.touchedLaterPage && !decoded;
  });
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_TRUE(cost->answer) << "the read went on after the stop";
}

TEST(ImageDecodingCostTest, DecodesAtOnceShareOneBudget) {
  // 4300 x 4300 grey: just within the artwork budget, about 74 MB of pixels each.
  const Bytes jpeg = PictureFiles::jpeg(greyRamp(4300));
  ASSERT_LE(PictureHeader::read(jpeg)->decodingBytes(), ImageCodec::artworkBudget);
  ASSERT_GT(2 * PictureHeader::read(jpeg)->decodingBytes(), DecodingBudget::processBytes / 2);
  const auto cost = costInChild([&] {
    constexpr int decoders = 6;
    std::barrier start(decoders);
    std::vector<std::thread> threads;
    std::atomic<int> decoded = 0;
    for (int i = 0; i < decoders; ++i) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        decoded += ImageCodec::decode(jpeg).has_value();
      });
    }
    for (auto& thread : threads) thread.join();
    return decoded == decoders;
  });
  ASSERT_TRUE(cost) << "the child ran past its CPU limit";
  EXPECT_TRUE(cost->answer);
  EXPECT_LT(cost->peakGrowth, DecodingBudget::processBytes);
}

TEST(ImageDecodingCostTest, ADecodeStopsWhenAsked) {
  const cv::Mat grey = greyRamp(64);
  std::stop_source stopped;
  stopped.request_stop();
  for (const Bytes& picture :
       {PictureFiles::progressiveJPEG(grey, 6), PictureFiles::png(grey), PictureFiles::jpeg2000(grey)}) {
    EXPECT_TRUE(ImageCodec::decode(picture, ImageCodec::artworkBudget));
    EXPECT_FALSE(ImageCodec::decode(picture, ImageCodec::artworkBudget, stopped.get_token()));
  }
}

TEST(ImageDecodingCostTest, AStopEndsAJpeg2000DecodeBetweenItsTilesOrBands) {
  // 3200 x 3200 pixels whose code-blocks claim 37 passes over a byte each, the
  // most the limits allow: seconds of CPU for 12 KB, in one tile or in 25.
  struct Case {
    const char* name;
    int tile;
  };
  for (const Case& c : {Case{"one tile", 0}, Case{"25 tiles", 640}}) {
    SCOPED_TRACE(c.name);
    const Bytes hostile = PictureFiles::jpeg2000EmptyCodingPasses({3200, 3200}, 37, c.tile);
    EXPECT_LT(hostile.size(), 16u << 10);
    const auto cost = costInChild(
        [&] {
          // The first pixel painted, of the first band or tile, requests the
          // stop; the bottom row's end is never painted. Bands of a quarter of
          // the default: a band of that costs about 0.15 s here, too near the
          // limit on a loaded machine.
          const size_t bytes = 3200 * 3200 * 4;
          auto* pixels =
              static_cast<char*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          GuardedPages guard;
          guard.stopPage = pixels;
          guard.laterPage = pixels + bytes - pageSize;
          protect(guard);
          cv::Mat bgra(3200, 3200, CV_8UC4, pixels);
          const bool decoded = JPEG2000Decoder::decode(hostile, bgra, guard.stop.get_token(),
                                                      PictureHeader::read(hostile)->tier2Bytes(), 1 << 18);
          return guard.stop.stop_requested() && !guard.touchedLaterPage && !decoded;
        },
        3);
    ASSERT_TRUE(cost) << "the child ran past its CPU limit";
    EXPECT_TRUE(cost->answer) << "the decode went on after the stop";
  }
}

}  // namespace
}  // namespace Quellora::platform::imaging
