// JPEG 2000 decoding of an honest 3000 x 3000 colour picture (CPU time, ms),
// lossless and lossy (20:1): in one tile, in bands of 2^18, 2^20 (the
// default) and 2^22 pixels and whole; and in tiles of 1024, tile by tile.
// Through JPEG2000Decoder: ImageCodec::decode refuses a colour picture this
// large within any of its budgets. And the reading of its packet headers
// that the decoder does first (JPEG2000Packets): about 3 ms of the lossless
// picture's 1.6 s in one tile. And a 1024 x 1024 decode with and without
// coding passes past its code-blocks' bit-planes, which tier 1 skips.
// BM_HostilePicture: what the hostile pictures of ImageDecodingCostTest
// cost, refused from their headers, or decoded without the part that is never
// read (10 ms at most, but for the JPEG 2000 ones whose every packet header
// the header walk reads before it counts them against the budget: about 6 ms
// for 164 passes a code-block; scripts/bench-ceilings holds them under 100
// ms), and refused by the decoder past the header walk (the JPEG decoder's 33
// scans about 70 ms; held under 500 ms).
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/JP2Boxes.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEG2000Packets.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "testing/fixtures/PictureFiles.h"

namespace {

using Quellora::platform::imaging::ImageCodec;
using Quellora::platform::imaging::JP2Boxes;
using Quellora::platform::imaging::JPEG2000Decoder;
using Quellora::platform::imaging::JPEG2000Grid;
using Quellora::platform::imaging::JPEG2000Packets;
using Quellora::platform::imaging::JPEGCodec;
using Quellora::platform::imaging::PictureHeader;
using Quellora::testing::fixtures::PictureFiles;

// Gradients under blurred noise and filled circles: detail in every part.
cv::Mat scene(int side) {
  cv::Mat picture(side, side, CV_8UC3);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      picture.at<cv::Vec3b>(y, x) = {uint8_t(x * 255 / side), uint8_t(y * 255 / side), uint8_t(x + y)};
    }
  }
  cv::Mat noise(picture.size(), CV_8UC3);
  cv::RNG(3).fill(noise, cv::RNG::NORMAL, 0, 12);
  picture += noise;
  for (int i = 0; i < 60; ++i) {
    cv::circle(picture, {i * 397 % side, i * 631 % side}, 40 + i * 7 % 200,
               cv::Scalar(i * 40 % 256, i * 90 % 256, i * 20 % 256), cv::FILLED);
  }
  cv::GaussianBlur(picture, picture, {5, 5}, 1.2);
  return picture;
}

// The picture in each layout, made once.
const PictureFiles::Bytes& picture(bool lossy, int tile) {
  static std::map<std::pair<bool, int>, PictureFiles::Bytes> made;
  auto& bytes = made[{lossy, tile}];
  if (bytes.empty()) bytes = PictureFiles::jpeg2000(scene(3000), {.tile = tile, .compression = lossy ? 20.0 : 0});
  return bytes;
}

// Arguments: lossy (0 or 1), tile side (0: one tile), pixels a band (0: the picture's, so whole).
void BM_Jpeg2000Decode(benchmark::State& state) {
  const auto& bytes = picture(state.range(0) != 0, int(state.range(1)));
  const int64_t bandPixels = state.range(2) == 0 ? 3000 * 3000 : state.range(2);
  const uint64_t tier2Bytes = PictureHeader::read(bytes)->tier2Bytes();
  for (auto _ : state) {
    cv::Mat bgra(3000, 3000, CV_8UC4);
    if (!JPEG2000Decoder::decode(bytes, bgra, {}, tier2Bytes, bandPixels)) return state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(bgra.data);
  }
  state.counters["file_kB"] = double(bytes.size()) / 1000;
}
void layouts(benchmark::internal::Benchmark* benchmark) {
  for (const int lossy : {0, 1}) {
    for (const int64_t bandPixels : {1 << 18, 1 << 20, 1 << 22, 0}) benchmark->Args({lossy, 0, bandPixels});
    benchmark->Args({lossy, 1024, JPEG2000Decoder::defaultBandPixels});
  }
}
BENCHMARK(BM_Jpeg2000Decode)->Apply(layouts)->Unit(benchmark::kMillisecond);

// Arguments: lossy (0 or 1), tile side (0: one tile).
void BM_Jpeg2000PacketHeaders(benchmark::State& state) {
  const auto& bytes = picture(state.range(0) != 0, int(state.range(1)));
  const auto tile = uint32_t(state.range(1) == 0 ? 3000 : state.range(1)), tiles = (3000 + tile - 1) / tile;
  const JPEG2000Grid grid{0, 0, 3000, 3000, 0, 0, tile, tile, tiles, tiles, {{1, 1}, {1, 1}, {1, 1}}};
  const size_t codeStream = *JP2Boxes::codeStream(bytes);
  const auto coding = PictureHeader::read(bytes)->coding;
  for (auto _ : state) {
    if (!JPEG2000Packets::read(bytes, codeStream, grid, coding, {})) return state.SkipWithError("refused");
  }
}
BENCHMARK(BM_Jpeg2000PacketHeaders)->Args({0, 0})->Args({1, 0})->Args({0, 1024})->Unit(benchmark::kMillisecond);

// Irreversible 1024 x 1024 grey noise in two layers, the last with every pass
// (code-blocks of 32, precincts of 64), as written, and with every code-block
// of its last layer given 141 passes more, past its bit-planes, in its
// segment and a second one: what tier 1 spends on passes it does not decode.
// Argument: 0 as written, 1 with the passes.
void BM_Jpeg2000PassesPastTheBitPlanes(benchmark::State& state) {
  static const auto coded = [] {
    cv::Mat grey(1024, 1024, CV_8U);
    cv::RNG(3).fill(grey, cv::RNG::UNIFORM, 0, 256);
    return PictureFiles::jpeg2000(grey, {.codeStream = true, .codeBlock = 32, .compression = 1, .precinct = 64,
                                         .layers = 2});
  }();
  static const auto past = PictureFiles::withExtraCodingPasses(coded, 1, 141);
  const auto& bytes = state.range(0) == 0 ? coded : past;
  const auto header = PictureHeader::read(bytes);
  for (auto _ : state) {
    cv::Mat bgra(1024, 1024, CV_8UC4);
    if (!JPEG2000Decoder::decode(bytes, bgra, {}, header->tier2Bytes())) return state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(bgra.data);
  }
  state.counters["tier2_kB"] = double(header->packets->tier2Bytes) / 1000;
}
BENCHMARK(BM_Jpeg2000PassesPastTheBitPlanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using Bytes = PictureFiles::Bytes;

// A hostile picture and its header as the header walk reads it without a budget (absent where it refuses it).
struct Hostile {
  Bytes bytes;
  std::optional<PictureHeader> header;
};

// `decode` of the picture `make` makes (once, with its header, at the first run), which must answer `decodes`.
void hostilePicture(const std::string& name, std::function<Bytes()> make, std::function<bool(const Hostile&)> decode,
                    bool decodes) {
  benchmark::RegisterBenchmark(("BM_HostilePicture/" + name).c_str(), [=](benchmark::State& state) {
    static std::map<std::string, Hostile> made;
    auto& picture = made[name];
    if (picture.bytes.empty()) picture = {make(), PictureHeader::read(picture.bytes)};
    for (auto _ : state) {
      if (decode(picture) != decodes) return state.SkipWithError(decodes ? "refused" : "decoded");
    }
  })->Unit(benchmark::kMillisecond);
}

std::function<bool(const Hostile&)> codecWithin(uint64_t budget) {
  return [budget](const Hostile& picture) { return ImageCodec::decode(picture.bytes, budget).has_value(); };
}

// JPEG2000Decoder itself, past the header walk, into a picture of its size.
bool jpeg2000Decoder(const Hostile& picture) {
  cv::Mat bgra(int(picture.header->height), int(picture.header->width), CV_8UC4);
  return JPEG2000Decoder::decode(picture.bytes, bgra, {}, picture.header->tier2Bytes());
}

cv::Mat grey(int side) { return cv::Mat(side, side, CV_8U, cv::Scalar(128)); }

// The packet headers of a bare code stream of two components of `side` x `side` in one tile, all read
// (JPEG2000Packets), however far past its limit OpenJPEG's walk of them is.
bool packetHeadersOfTwoComponents(const Hostile& picture, uint32_t side) {
  const JPEG2000Grid grid{0, 0, side, side, 0, 0, side, side, 1, 1, {{1, 1}, {1, 1}}};
  return JPEG2000Packets::read(picture.bytes, 0, grid, picture.header->coding, {}).has_value();
}

const bool hostilePicturesRegistered = [] {
  const auto artwork = codecWithin(ImageCodec::artworkBudget), cameraFrame = codecWithin(ImageCodec::cameraFrameBudget);
  hostilePicture("JpegOf800Scans", [] { return PictureFiles::progressiveJPEG(grey(4096), 800); }, artwork, false);
  const auto hidden = [] { return PictureFiles::progressiveJPEGWithHiddenScans(grey(2048), 2000); };
  hostilePicture("JpegScansBehindStuffing", hidden, codecWithin(ImageCodec::chipImageBudget), false);
  hostilePicture("JpegScansBehindStuffingInTheDecoder", hidden, [](const Hostile& picture) {
    cv::Mat bgra(2048, 2048, CV_8UC4);
    return JPEGCodec::decode(picture.bytes, bgra, {});
  }, false);
  hostilePicture("Jpeg2000CodeBlocksOf4x4", [] {
    return PictureFiles::withCodeBlocks(PictureFiles::jpeg2000(grey(2048), {.codeStream = true}), 4);
  }, artwork, false);
  const auto passes = [] { return PictureFiles::jpeg2000EmptyCodingPasses({3200, 3200}, 88); };
  hostilePicture("Jpeg2000PassesPastThePrecision", passes, artwork, false);
  hostilePicture("Jpeg2000PassesPastThePrecisionInTheDecoder", passes, jpeg2000Decoder, false);
  // Refused for the segments its passes open, counted from every packet header.
  hostilePicture("Jpeg2000PassesPastTheBitPlanes", [] {
    constexpr int terminated = 0x04;  // each coding pass
    return PictureFiles::jpeg2000EmptyLayers({2896, 2896}, 1, {.passes = 164, .codeBlockStyle = terminated});
  }, artwork, false);
  // Past the budget by its layers alone, refused before its packet headers are read.
  hostilePicture("Jpeg2000Of530Layers", [] { return PictureFiles::jpeg2000EmptyLayers({3212, 3212}, 530); },
                 cameraFrame, false);
  hostilePicture("Jpeg2000LayersPastTheData",
                 [] { return PictureFiles::jpeg2000LayersPastTheData(4096, 1024, 0xFFFF); }, artwork, false);
  // Refused for OpenJPEG's walk, counted before its packets are read.
  hostilePicture("Jpeg2000ThinPrecinctsOf31Changes", [] { return PictureFiles::jpeg2000ThinPrecincts(1024, 31, 255); },
                 artwork, false);
  const auto guardBits = [] {
    return PictureFiles::jpeg2000MixedQuantization(PictureFiles::jpeg2000(grey(3212), {.codeStream = true}));
  };
  hostilePicture("Jpeg2000LatestGuardBits", guardBits, cameraFrame, false);
  hostilePicture("Jpeg2000LatestGuardBitsInTheDecoder", guardBits, jpeg2000Decoder, false);
  hostilePicture("Jpeg2000PacketsOf31ProgressionChanges",
                 [] { return PictureFiles::jpeg2000ProgressionChanges(4096, 2, 31, 255); },
                 [](const Hostile& picture) { return packetHeadersOfTwoComponents(picture, 4096); }, true);
  hostilePicture("Jpeg2000TilePartsEndingInTheirHeaders",
                 [] { return PictureFiles::jpeg2000TilePartsEndingInTheirHeaders(65'000); }, artwork, false);
  hostilePicture("PngOf300TextChunks",
                 [] { return PictureFiles::withTextChunks(PictureFiles::png(grey(64)), 300, 1 << 20); }, artwork, true);
  hostilePicture("PngWithADeflatedTail",
                 [] { return PictureFiles::withDeflatedTail(PictureFiles::png(grey(64)), 512); }, artwork, true);
  return true;
}();

}  // namespace
