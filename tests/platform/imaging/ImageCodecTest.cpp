#include "platform/imaging/ImageCodec.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <stop_token>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEG2000Packets.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/FuzzRegression.h"
#include "testing/support/LogCapture.h"
#include "testing/support/ScopedEnvironment.h"

namespace Quellora::platform::imaging {
namespace {

// A smooth, non-square test picture (JPEG-friendly), opaque.
cv::Mat gradient(int width = 64, int height = 48) {
  cv::Mat m(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) m.at<cv::Vec4b>(y, x) = {uint8_t(x * 3), uint8_t(y * 5), uint8_t(120), 255};
  }
  return m;
}

using testing::fixtures::PictureFiles;

// An EXIF block (big-endian TIFF) with one entry: orientation 6 (turn right).
Bytes exifTurnedRight() {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
}

Bytes withJpegExif(const Bytes& jpeg) {
  Bytes exif{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = exifTurnedRight();
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  Bytes out{0xFF, 0xD8, 0xFF, 0xE1};
  PictureFiles::putBigEndian(out, exif.size() + 2, 2);
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// An eXIf chunk right after IHDR.
Bytes withPngExif(const Bytes& png) {
  return PictureFiles::withChunksAfterHeader(png, PictureFiles::pngChunk("eXIf", exifTurnedRight()));
}

// The code stream inside a JP2 file's "jp2c" box.
Bytes codeStreamOf(const Bytes& jp2) {
  const Bytes box{'j', 'p', '2', 'c'};
  const auto at = std::search(jp2.begin(), jp2.end(), box.begin(), box.end());
  EXPECT_NE(at, jp2.end());
  return Bytes(at + 4, jp2.end());
}

const cv::Mat& pixelsOf(const std::optional<Image>& image) { return matOf(*image->bitmap()); }

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixel) {
  cv::Mat m(17, 31, CV_8UC4);
  cv::RNG(11).fill(m, cv::RNG::UNIFORM, 0, 256);
  const auto png = ImageCodec::encodePNG(Image(makeBitmap(m), 3, Orientation::left));
  ASSERT_TRUE(png);
  const auto back = ImageCodec::decode(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(cv::norm(pixelsOf(back), m, cv::NORM_INF), 0);
  EXPECT_EQ(back->orientation(), Orientation::up);
  EXPECT_EQ(back->scale(), 1);
}

// FLEVEL of the zlib header that opens a PNG's image data: 0 for zlib's fastest level, 2 for its default.
int zlibLevelOf(const Bytes& png) {
  const Bytes idat{'I', 'D', 'A', 'T'};
  const auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end());
  return png.end() - at > 6 ? at[5] >> 6 : -1;
}

TEST(ImageCodecTest, PngsAreWrittenAtZlibsFastestLevel) {
  const cv::Mat m = gradient();
  const auto png = ImageCodec::encodePNG(Image(makeBitmap(m)));
  ASSERT_TRUE(png);
  EXPECT_EQ(zlibLevelOf(*png), 0) << "the kit's encoder";
  EXPECT_EQ(zlibLevelOf(PictureFiles::png(m)), 0) << "the fixtures' writer";
}

TEST(ImageCodecTest, JpegAtFullQualityStaysClose) {
  const cv::Mat m = gradient();
  const auto jpeg = ImageCodec::encodeJPEG(Image(makeBitmap(m)), 1.0);
  ASSERT_TRUE(jpeg);
  const auto back = ImageCodec::decode(*jpeg);
  ASSERT_TRUE(back);
  EXPECT_LE(cv::norm(pixelsOf(back), m, cv::NORM_INF), 6);
  // Lower quality: smaller and further off.
  const auto rough = ImageCodec::encodeJPEG(Image(makeBitmap(m)), 0.1);
  ASSERT_TRUE(rough);
  EXPECT_LT(rough->size(), jpeg->size());
}

// Lets this process map only `headroom` bytes more than it maps now, until it goes.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t headroom) {
    getrlimit(RLIMIT_AS, &before_);
    rlim_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit limited{pages * rlim_t(sysconf(_SC_PAGESIZE)) + headroom, before_.rlim_max};
    setrlimit(RLIMIT_AS, &limited);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &before_); }

 private:
  rlimit before_{};
};

// A capture at full quality (2.8 MB) whose output cannot grow past 2 MiB: the
// encoder gives none and the heap stays whole for the next encode. The check
// runs in a new process of this test, whose heap holds no free memory from
// other tests; under AddressSanitizer, an allocation past the limit gives null
// there as it does in glibc, instead of ending the process.
TEST(ImageCodecTest, JpegEncodingGivesNoneWhenItsOutputCannotGrow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string asanOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  const Quellora::testing::ScopedEnvironment nullOnFailure("ASAN_OPTIONS",
                                                           (asanOptions + ":allocator_may_return_null=1").c_str());
  cv::Mat noise(1200, 1200, CV_8UC4);
  cv::RNG(5).fill(noise, cv::RNG::UNIFORM, 0, 256);
  const Image capture(makeBitmap(noise));
  const auto encodeShortOfMemory = [&] {
    bool refused = false;
    {
      const AddressSpaceLimit limit(2 << 20);
      refused = !ImageCodec::encodeJPEG(capture, 1.0);
    }
    const auto jpeg = ImageCodec::encodeJPEG(capture, 1.0);
    const bool whole = jpeg && jpeg->size() > (2u << 20) && ImageCodec::decode(*jpeg, ImageCodec::cameraFrameBudget);
    std::fprintf(stderr, "refused under the limit: %d, whole after: %d\n", refused, whole);
    std::_Exit(refused && whole ? 0 : 1);
  };
  EXPECT_EXIT(encodeShortOfMemory(), ::testing::ExitedWithCode(0), "");
}

TEST(ImageCodecTest, FilterOnlyPicturesEncodeAndEmptyOnesDoNot) {
  const cv::Mat m = gradient(8, 4);
  const auto png = ImageCodec::encodePNG(Image(makeFilterImage(m, {{0, 0}, {8, 4}})));
  ASSERT_TRUE(png);
  EXPECT_EQ(cv::norm(pixelsOf(ImageCodec::decode(*png)), m, cv::NORM_INF), 0);
  EXPECT_FALSE(ImageCodec::encodePNG(Image()));
  EXPECT_FALSE(ImageCodec::encodeJPEG(Image(), 1));
}

TEST(ImageCodecTest, OrientationTagsAreIgnored) {
  const cv::Mat m = gradient();
  cv::Mat bgr;
  cv::cvtColor(m, bgr, cv::COLOR_BGRA2BGR);
  for (const Bytes& tagged : {withJpegExif(PictureFiles::jpeg(bgr)), withPngExif(PictureFiles::png(bgr))}) {
    const auto image = ImageCodec::decode(tagged);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->orientation(), Orientation::up);
    EXPECT_EQ(image->size(), (CGSize{64, 48}));
    EXPECT_LE(cv::norm(pixelsOf(image), m, cv::NORM_INF), 8);
  }
}

TEST(ImageCodecTest, Jpeg2000FilesAndBareCodeStreamsDecode) {
  cv::Mat bgr;
  cv::cvtColor(gradient(), bgr, cv::COLOR_BGRA2BGR);
  const Bytes jp2 = PictureFiles::jpeg2000(bgr);
  for (const Bytes& bytes : {jp2, codeStreamOf(jp2)}) {
    const auto image = ImageCodec::decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{64, 48}));
    EXPECT_LE(cv::norm(pixelsOf(image), gradient(), cv::NORM_INF), 8);
  }
}

// A code stream's last tile-part may run to the end of the data (Psot 0), where
// bytes may follow its end marker: OpenJPEG takes them for the tile's data and
// finds no end marker after the tile, and the picture is still whole.
TEST(ImageCodecTest, Jpeg2000WithBytesAfterItsEndMarkerDecodes) {
  cv::Mat bgr;
  cv::cvtColor(gradient(), bgr, cv::COLOR_BGRA2BGR);
  struct Case {
    const char* name;
    PictureFiles::Jpeg2000Layout layout;
  };
  const Case cases[] = {
      {"code stream, one tile", {.codeStream = true}},
      {"JP2 file, one tile", {}},
      {"code stream, six tiles", {.codeStream = true, .tile = 24}},
      {"JP2 file, six tiles", {.tile = 24}},
  };
  for (const Case& c : cases) {
    const Bytes plain = PictureFiles::jpeg2000(bgr, c.layout);
    const auto expected = ImageCodec::decode(plain);
    ASSERT_TRUE(expected) << c.name;
    for (const int padding : {1, 2, 6}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(padding) + " bytes after the end");
      const Bytes padded = PictureFiles::withBytesAfterTheEnd(plain, padding);
      const auto image = ImageCodec::decode(padded);
      ASSERT_TRUE(image);
      EXPECT_EQ(cv::norm(pixelsOf(image), pixelsOf(expected), cv::NORM_INF), 0);
      // Decoded in bands of a few rows, as a larger picture of one tile is.
      cv::Mat banded(48, 64, CV_8UC4, cv::Scalar::all(0));
      EXPECT_TRUE(JPEG2000Decoder::decode(padded, banded, {}, PictureHeader::read(padded)->tier2Bytes(), 1));
      EXPECT_EQ(cv::norm(banded, pixelsOf(expected), cv::NORM_INF), 0);
    }
  }
}

// Subsampled samples in tiles of one sample each, after a first row and column
// of tiles that hold none. OpenJPEG never gives those tiles; they show the
// first row and column of samples, as the first grid point of a picture
// before its first sample does.
TEST(ImageCodecTest, Jpeg2000TilesThatHoldNoSampleShowTheSamplesBesideThem) {
  cv::Mat samples(5, 6, CV_8U);
  cv::RNG(3).fill(samples, cv::RNG::UNIFORM, 0, 256);
  for (const int subsampling : {2, 3}) {
    for (const bool emptyParts : {false, true}) {
      SCOPED_TRACE(std::to_string(subsampling) + (emptyParts ? ", tile-parts without data" : ", no tile-parts"));
      const auto image =
          ImageCodec::decode(PictureFiles::jpeg2000TilesWithoutSamples(samples, subsampling, emptyParts));
      ASSERT_TRUE(image);
      // Each sample spans the grid from its own point to the next sample's.
      const cv::Size size(subsampling * (samples.cols - 1) + 2, subsampling * (samples.rows - 1) + 2);
      ASSERT_EQ(image->size(), (CGSize{double(size.width), double(size.height)}));
      cv::Mat expected(size, CV_8UC4);
      const auto sampleAt = [&](int pixel) { return pixel == 0 ? 0 : (pixel - 1) / subsampling; };
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const uint8_t grey = samples.at<uint8_t>(sampleAt(y), sampleAt(x));
          expected.at<cv::Vec4b>(y, x) = {grey, grey, grey, 255};
        }
      }
      EXPECT_EQ(cv::norm(pixelsOf(image), expected, cv::NORM_INF), 0);
    }
  }
}

TEST(ImageCodecTest, GreyAndSixteenBitPicturesBecomeBgra) {
  cv::Mat grey(5, 7, CV_8U, cv::Scalar(77));
  const auto fromGrey = ImageCodec::decode(PictureFiles::png(grey));
  ASSERT_TRUE(fromGrey);
  EXPECT_EQ(pixelsOf(fromGrey).at<cv::Vec4b>(2, 3), cv::Vec4b(77, 77, 77, 255));
  cv::Mat deep(5, 7, CV_16UC3, cv::Scalar(257 * 10, 257 * 20, 257 * 30));
  const auto fromDeep = ImageCodec::decode(PictureFiles::png(deep));
  ASSERT_TRUE(fromDeep);
  EXPECT_EQ(pixelsOf(fromDeep).at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255));
}

Bytes truncated(Bytes bytes, size_t keep) {
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

Bytes corrupted(Bytes bytes) {
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  return bytes;
}

// A bare code stream without its last tile-part, its end marker kept.
Bytes withoutLastTilePart(Bytes codeStream) {
  size_t at = 2, last = 0;
  while (at + 4 <= codeStream.size() && codeStream[at + 1] != 0xD9) {
    if (codeStream[at + 1] == 0x90) {  // SOT: the tile-part is Psot bytes long
      last = at;
      at += bigEndian(codeStream, at + 6, 4);
    } else {
      at += 2 + bigEndian(codeStream, at + 2, 2);
    }
  }
  codeStream.erase(codeStream.begin() + std::ptrdiff_t(last), codeStream.begin() + std::ptrdiff_t(at));
  return codeStream;
}

// The checksum of a PNG's last chunk before IEND (12 bytes) made wrong.
Bytes withBadLastChecksum(Bytes png) {
  png[png.size() - 13] ^= 0x01;
  return png;
}

// A PNG signature and IHDR of `width` x `height` (8 x 8 if not given) with the given bit depth and colour type.
Bytes pngHeader(uint8_t depth, uint8_t colourType, uint32_t width = 8, uint32_t height = 8) {
  Bytes header;
  PictureFiles::putBigEndian(header, width, 4);
  PictureFiles::putBigEndian(header, height, 4);
  header.insert(header.end(), {depth, colourType, 0, 0, 0});
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes chunk = PictureFiles::pngChunk("IHDR", header);
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// A PNG header of 8-bit RGBA announcing `width` x `height` followed by garbage.
Bytes pngClaiming(uint32_t width, uint32_t height) {
  Bytes out = pngHeader(8, 6, width, height);
  out.insert(out.end(), 200, 0x42);
  return out;
}

// A BMP file header and info header of a 2 x 2 picture, then its pixels.
Bytes bitmapFile() {
  Bytes out{'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  out.resize(70, 0x80);
  return out;
}

TEST(ImageCodecTest, BadInputGivesNoImage) {
  const cv::Mat bgr = [] {
    cv::Mat out;
    cv::cvtColor(gradient(), out, cv::COLOR_BGRA2BGR);
    return out;
  }();
  const Bytes png = PictureFiles::png(bgr);
  const Bytes jpeg = PictureFiles::jpeg(bgr);
  const Bytes jp2 = PictureFiles::jpeg2000(bgr);
  const std::string text = "not a picture at all\n";
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"png cut short", truncated(png, png.size() / 2)},
      {"png header only", truncated(png, 40)},
      {"png corrupt", corrupted(png)},
      {"png image data's checksum wrong", withBadLastChecksum(png)},
      {"jpeg cut short", truncated(jpeg, jpeg.size() / 2)},
      {"jpeg signature only", truncated(jpeg, 3)},
      {"jp2 cut short", truncated(jp2, jp2.size() / 2)},
      {"code stream cut short", truncated(codeStreamOf(jp2), 30)},
      {"code stream without its last tile",
       withoutLastTilePart(PictureFiles::jpeg2000(bgr, {.codeStream = true, .tile = 32}))},
      {"over the pixel cap", pngClaiming(10000, 5001)},
      {"zero width", pngClaiming(0, 10)},
      {"bitmap (foreign format)", bitmapFile()},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(ImageCodec::decode(bytes)) << name;
  // At the pixel cap itself the budget refuses the picture before the garbage is reached.
  EXPECT_FALSE(ImageCodec::decode(pngClaiming(10000, 5000), UINT64_MAX / 2));
}

TEST(ImageCodecTest, TheBudgetCountsSamplesChannelsWorkingPlanesAndCopies) {
  const cv::Mat colour = gradient();  // 64 x 48
  cv::Mat bgr, grey, deepGrey, deepColour;
  cv::cvtColor(colour, bgr, cv::COLOR_BGRA2BGR);
  cv::cvtColor(colour, grey, cv::COLOR_BGRA2GRAY);
  grey.convertTo(deepGrey, CV_16U, 257);
  colour.convertTo(deepColour, CV_16U, 257);
  const uint64_t pixels = 64 * 48;
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t bytesPerPixel;
  };
  const Case cases[] = {
      {"png rgba", PictureFiles::png(colour), 4 + 4},
      {"png rgb, which may gain alpha", PictureFiles::png(bgr), 4 + 4},
      {"png grey", PictureFiles::png(grey), 1 + 4},
      {"png 16-bit grey: samples, their 8-bit copy, bitmap", PictureFiles::png(deepGrey), 2 + 1 + 4},
      {"png 16-bit rgba", PictureFiles::png(deepColour), 8 + 4 + 4},
      {"jpeg colour: coefficients of three components", PictureFiles::jpeg(bgr), 6 + 3 + 4},
      {"jpeg grey", PictureFiles::jpeg(grey), 2 + 1 + 4},
      {"jpeg 2000 colour: 32-bit image and tile planes", PictureFiles::jpeg2000(bgr), 24 + 3 + 4},
      {"jpeg 2000 16-bit grey", PictureFiles::jpeg2000(deepGrey), 8 + 2 + 1 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto header = PictureHeader::read(c.bytes);
    ASSERT_TRUE(header);
    // JPEG 2000: and a chunk of every code-block a layer, which tier 2 keeps.
    EXPECT_EQ(header->tier2Bytes(), header->format == PictureHeader::Format::jpeg2000
                                        ? header->codeBlocks * JPEG2000Coding::chunkBytes
                                        : 0);
    const uint64_t cost = pixels * c.bytesPerPixel + header->tier2Bytes();
    EXPECT_EQ(header->decodingBytes(), cost);
    EXPECT_TRUE(ImageCodec::decode(c.bytes, cost));
    EXPECT_FALSE(ImageCodec::decode(c.bytes, cost - 1));
  }
}

// Small files whose headers declare pictures far beyond their size.
TEST(ImageCodecTest, BombsAreRefusedFromTheirHeaderUnderEveryBudget) {
  std::map<std::string, Bytes> bombs;
  for (auto& [name, bytes] : testing::fuzzSeeds("image")) {
    if (name == "bomb-j2k-7000x7000x3" || name == "bomb-png-16bit-3600x3600") bombs.emplace(name, std::move(bytes));
  }
  ASSERT_EQ(bombs.size(), 2u);
  const auto& jpeg2000 = bombs.at("bomb-j2k-7000x7000x3");
  const auto& deepPNG = bombs.at("bomb-png-16bit-3600x3600");
  EXPECT_LT(jpeg2000.size(), 100u);
  EXPECT_LT(deepPNG.size(), 64u << 10);
  for (const auto& [name, bytes] : bombs) {
    SCOPED_TRACE(name);
    const auto header = PictureHeader::read(bytes);
    ASSERT_TRUE(header);
    EXPECT_LE(header->width * header->height, ImageCodec::maxPixels);
    EXPECT_GT(header->decodingBytes(), ImageCodec::cameraFrameBudget);
    for (const uint64_t budget : {ImageCodec::artworkBudget, ImageCodec::chipImageBudget, ImageCodec::cameraFrameBudget})
      EXPECT_FALSE(ImageCodec::decode(bytes, budget)) << budget;
  }
  EXPECT_EQ(PictureHeader::read(jpeg2000)->decodingBytes(),
            7000ull * 7000 * (24 + 3 + 4) + PictureHeader::read(jpeg2000)->tier2Bytes());
  EXPECT_EQ(PictureHeader::read(deepPNG)->decodingBytes(), 3600ull * 3600 * (8 + 4 + 4));
}

// Small seeds whose cost is in their structure, not their size: made with the
// fixtures (PictureFiles::progressiveJPEG(64 x 64 flat grey, 600) and
// PictureFiles::jpeg2000(64 x 64 ramp, bare code stream, 4 x 4 code-blocks)).
TEST(ImageCodecTest, ScanAndCodeBlockSeedsAreRefusedForWhatTheyHold) {
  const auto scans = PictureHeader::read(testing::fuzzSeed("image", "bomb-jpeg-600-scans"));
  ASSERT_TRUE(scans);
  EXPECT_EQ(scans->scans, 600);
  EXPECT_GT(scans->scans, ImageCodec::maxScans);
  const auto codeBlocks = PictureHeader::read(testing::fuzzSeed("image", "bomb-j2k-4x4-code-blocks"));
  ASSERT_TRUE(codeBlocks);
  EXPECT_EQ(codeBlocks->coding.smallestCodeBlock(), 16u);
  for (const auto* name : {"bomb-jpeg-600-scans", "bomb-j2k-4x4-code-blocks"}) {
    const Bytes seed = testing::fuzzSeed("image", name);
    EXPECT_LT(seed.size(), 32u << 10) << name;
    EXPECT_FALSE(ImageCodec::decode(seed, ImageCodec::cameraFrameBudget)) << name;
  }
  EXPECT_EQ(PictureHeader::read(testing::fuzzSeed("image", "jpeg-progressive"))->scans, 10)
      << "a colour picture's progression";
}

// JPEG 2000 seeds made with the fixtures: PictureFiles::jpeg2000TilePartsEndingInTheirHeaders(1500),
// jpeg2000CodingStyleInUnknownSegment(jpeg2000(64 x 64 ramp, bare code stream), 4),
// jpeg2000EmptyCodingPasses(1024 x 1024, 88) and jpeg2000YCC(48 x 32, red and blue halves, 4:2:0).
TEST(ImageCodecTest, Jpeg2000SeedsHoldTheirShapes) {
  const auto seed = [](const char* name) { return testing::fuzzSeed("image", name); };
  EXPECT_FALSE(PictureHeader::read(seed("bomb-j2k-tile-parts-ending-in-their-headers")));
  EXPECT_EQ(PictureHeader::read(seed("bomb-j2k-cod-in-unknown-segment"))->coding.smallestCodeBlock(), 16u);
  EXPECT_EQ(PictureHeader::read(seed("bomb-j2k-88-coding-passes"))->coding.bitPlanes(), 30);
  // Made with the fixtures: jpeg2000MixedQuantization of a 64 x 64 grey ramp, jpeg2000EmptyLevels(32, 30).
  EXPECT_EQ(PictureHeader::read(seed("bomb-j2k-mixed-quantization"))->coding.bitPlanes(), 21 - 1);
  EXPECT_EQ(PictureHeader::read(seed("bomb-j2k-33-resolutions"))->coding.mostLevels(), 32);
  // jpeg2000EmptyLayers of 256 x 256: 64 code-blocks in every layer, a pass
  // each a layer: of one bit-plane and of 13; as many passes of 2 bit-planes,
  // each terminated (style 0x04), in 4 layers.
  struct Layered {
    const char* name;
    int layers;
  };
  for (const auto& [name, layers] :
       {Layered{"j2k-1-layer", 1}, Layered{"j2k-37-layers", 37}, Layered{"j2k-each-pass-terminated-4-layers", 4}}) {
    const auto header = PictureHeader::read(seed(name));
    ASSERT_TRUE(header) << name;
    EXPECT_EQ(header->coding.layers(), layers) << name;
    EXPECT_TRUE(ImageCodec::decode(seed(name), ImageCodec::chipImageBudget)) << name;
  }
  // Passes past the bit-planes, charged for the segments they open:
  // jpeg2000EmptyLayers of 256 x 256 (64 code-blocks of one bit-plane) in 40
  // layers of a pass; in one layer of 164 passes each terminated, a segment
  // each (164 data chunks and 160 segment records past the first ten a
  // code-block); in 4 of 164 passes with bypass (style 0x01). So few
  // code-blocks keep little: they decode.
  EXPECT_EQ(PictureHeader::read(seed("j2k-164-passes-each-terminated"))->packets->tier2Bytes,
            64 * (164 * JPEG2000Coding::chunkBytes + 160 * JPEG2000Coding::segmentBytes));
  EXPECT_EQ(PictureHeader::read(seed("j2k-40-layers-of-one-bit-plane"))->packets->tier2Bytes,
            64 * 40 * JPEG2000Coding::chunkBytes);
  for (const auto* name :
       {"j2k-40-layers-of-one-bit-plane", "j2k-164-passes-each-terminated", "j2k-164-passes-bypass-4-layers"}) {
    EXPECT_TRUE(ImageCodec::decode(seed(name), ImageCodec::chipImageBudget)) << name;
  }
  // withOneBitPlaneFewer of jpeg2000(48 x 32 blurred noise, RPCL, each pass
  // terminated, 3 layers, packet markers): a code-block's zero bit-planes
  // leave it none of its band's, now one fewer.
  EXPECT_FALSE(PictureHeader::read(seed("bomb-j2k-rpcl-one-bit-plane-fewer"))->packets);
  EXPECT_FALSE(ImageCodec::decode(seed("bomb-j2k-rpcl-one-bit-plane-fewer"), ImageCodec::cameraFrameBudget));
  // withExtraCodingPasses(jpeg2000(64 x 64 noise, irreversible with every pass
  // in two layers, code-blocks of 32, precincts of 64), 3, 141): five
  // code-blocks open a second segment in the last layer, and decode.
  const auto past = PictureHeader::read(seed("j2k-141-passes-past-the-bit-planes"));
  ASSERT_TRUE(past && past->packets);
  EXPECT_EQ(past->packets->tier2Bytes, (32 + 5) * JPEG2000Coding::chunkBytes);
  EXPECT_TRUE(ImageCodec::decode(seed("j2k-141-passes-past-the-bit-planes"), ImageCodec::chipImageBudget));
  // jpeg2000ThinPrecincts(1024, 31, 255): 320 bytes whose progression walk in
  // OpenJPEG would take 31 x 255 x 2^20 positions x 2 components.
  const auto thin = PictureHeader::read(seed("bomb-j2k-thin-precincts-31-changes"));
  ASSERT_TRUE(thin && thin->packets);
  EXPECT_GT(thin->progressionSteps(), 31 * 255 * (uint64_t(1) << 21));
  EXPECT_FALSE(ImageCodec::decode(seed("bomb-j2k-thin-precincts-31-changes"), ImageCodec::artworkBudget));
  // The same picture of 3 layers with packet markers, its packet headers in PPT and in PPM.
  EXPECT_TRUE(ImageCodec::decode(seed("j2k-packet-headers-in-ppt")));
  EXPECT_TRUE(ImageCodec::decode(seed("j2k-packet-headers-in-ppm")));
  // withPackedPacketHeaders of 48 x 32 blurred colour noise with packet
  // markers: of 3 layers, in 24 PPT segments written last first; in 16 x 16
  // tiles of 2 layers, a tile-part for each resolution, in 3 PPM segments
  // written last first.
  EXPECT_TRUE(ImageCodec::decode(seed("j2k-packet-headers-in-ppt-last-first")));
  EXPECT_TRUE(ImageCodec::decode(seed("j2k-packet-headers-in-ppm-over-tile-parts")));
  for (const auto* name : {"bomb-j2k-tile-parts-ending-in-their-headers", "bomb-j2k-cod-in-unknown-segment",
                           "bomb-j2k-88-coding-passes", "bomb-j2k-mixed-quantization", "bomb-j2k-33-resolutions"}) {
    const Bytes bytes = seed(name);
    EXPECT_LT(bytes.size(), 32u << 10) << name;
    EXPECT_FALSE(ImageCodec::decode(bytes, ImageCodec::cameraFrameBudget)) << name;
  }
  // withBytesAfterTheEnd(jpeg2000(32 x 24 grey, rows of 10 y, bare code stream), 3): its one tile-part
  // runs to the end of the data (Psot 0), three bytes past the end marker.
  const Bytes padded = seed("j2k-bytes-after-the-end");
  const Bytes startOfTilePart{0xFF, 0x90, 0, 10};
  const auto part = std::search(padded.begin(), padded.end(), startOfTilePart.begin(), startOfTilePart.end());
  ASSERT_NE(part, padded.end());
  EXPECT_EQ(bigEndian(padded, size_t(part - padded.begin()) + 6, 4), 0u);
  EXPECT_EQ(Bytes(padded.end() - 5, padded.end()), (Bytes{0xFF, 0xD9, 0, 0, 0}));
  const auto rows = ImageCodec::decode(padded, ImageCodec::chipImageBudget);
  ASSERT_TRUE(rows);
  EXPECT_EQ(pixelsOf(rows).at<cv::Vec4b>(20, 5), cv::Vec4b(200, 200, 200, 255));
  const auto sYCC = ImageCodec::decode(seed("jp2-sycc-420"));
  ASSERT_TRUE(sYCC);
  EXPECT_LE(cv::norm(pixelsOf(sYCC).at<cv::Vec4b>(16, 4), cv::Vec4b(0, 0, 255, 255), cv::NORM_INF), 2);
  EXPECT_LE(cv::norm(pixelsOf(sYCC).at<cv::Vec4b>(16, 44), cv::Vec4b(255, 0, 0, 255), cv::NORM_INF), 2);
}

// The seed of scans hidden behind FF 00, made with the fixtures
// (PictureFiles::progressiveJPEGWithHiddenScans(64 x 64 flat grey, 600)): the
// walk refuses it, and so would the decoder, which meets all 600.
TEST(ImageCodecTest, HiddenScanSeedIsRefusedByTheWalkAndTheDecoder) {
  const Bytes hidden = testing::fuzzSeed("image", "bomb-jpeg-hidden-scans");
  EXPECT_LT(hidden.size(), 32u << 10);
  EXPECT_FALSE(PictureHeader::read(hidden));
  cv::Mat bgra(64, 64, CV_8UC4);
  EXPECT_FALSE(JPEGCodec::decode(hidden, bgra, {}));
}

// libjpeg meets every scan, hidden or not, and stops past the most a picture may have.
TEST(ImageCodecTest, TheJpegDecoderCountsTheScansItReads) {
  const cv::Mat grey(64, 64, CV_8U, cv::Scalar(128));
  const auto decodes = [](const Bytes& jpeg) {
    cv::Mat bgra(64, 64, CV_8UC4);
    return JPEGCodec::decode(jpeg, bgra, {}) ? std::optional(bgra) : std::nullopt;
  };
  const auto plain = decodes(PictureFiles::progressiveJPEG(grey, ImageCodec::maxScans));
  ASSERT_TRUE(plain);
  const auto hidden = decodes(PictureFiles::progressiveJPEGWithHiddenScans(grey, ImageCodec::maxScans));
  ASSERT_TRUE(hidden) << "libjpeg reads the scans behind FF 00";
  EXPECT_EQ(cv::norm(*hidden, *plain, cv::NORM_INF), 0);
  EXPECT_FALSE(decodes(PictureFiles::progressiveJPEG(grey, ImageCodec::maxScans + 1)));
  EXPECT_FALSE(decodes(PictureFiles::progressiveJPEGWithHiddenScans(grey, ImageCodec::maxScans + 1)));
}

// The walk takes a marker for a segment only where libjpeg does: after SOI comes
// FF `marker`, a length of 4 and two bytes.
TEST(ImageCodecTest, JpegMarkersLibjpegReadsNoSegmentAfterAreMalformed) {
  const Bytes jpeg = PictureFiles::jpeg(cv::Mat(16, 16, CV_8U, cv::Scalar(90)));
  const auto withSegment = [&](uint8_t marker) {
    Bytes out{0xFF, 0xD8, 0xFF, marker, 0, 4, 0, 0};
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
  };
  struct Case {
    const char* name;
    uint8_t marker;
    bool read;
  };
  const Case cases[] = {
      {"APP1", 0xE1, true},
      {"APP15", 0xEF, true},
      {"COM", 0xFE, true},
      {"DNL", 0xDC, true},
      {"FF 00, which libjpeg skips as stuffing", 0x00, false},
      {"reserved", 0x02, false},
      {"reserved", 0xBF, false},
      {"lossless frame", 0xC3, false},
      {"differential frame", 0xC5, false},
      {"JPG", 0xC8, false},
      {"second SOI", 0xD8, false},
      {"DHP", 0xDE, false},
      {"EXP", 0xDF, false},
      {"JPG0", 0xF0, false},
      {"JPG13", 0xFD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = withSegment(c.marker);
    EXPECT_EQ(PictureHeader::read(bytes).has_value(), c.read);
    EXPECT_EQ(ImageCodec::decode(bytes).has_value(), c.read);
  }
  const Bytes hidden = PictureFiles::progressiveJPEGWithHiddenScans(cv::Mat(16, 16, CV_8U, cv::Scalar(90)), 12);
  EXPECT_FALSE(PictureHeader::read(hidden)) << "scans behind FF 00";
}

// Seeds whose cost lies around the picture's rows, made with the fixtures:
// PictureFiles::withTextChunks(PictureFiles::png(64 x 64 grey rows of 4 y), 32, 1 MiB)
// and PictureFiles::withDeflatedTail(PictureFiles::png(1 x 1 grey 99), 32).
TEST(ImageCodecTest, TextChunkAndDeflatedTailSeedsDecodeToTheirPicture) {
  const Bytes texts = testing::fuzzSeed("image", "png-32-text-chunks-of-1-mib");
  const Bytes tail = testing::fuzzSeed("image", "png-1x1-with-32-mib-deflated-tail");
  auto count = [&](const std::string& type) {
    int found = 0;
    for (auto at = texts.begin(); (at = std::search(at, texts.end(), type.begin(), type.end())) != texts.end(); ++at) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("zTXt") + count("iTXt"), 32);
  for (const Bytes* seed : {&texts, &tail}) EXPECT_LT(seed->size(), 40u << 10);
  const auto picture = ImageCodec::decode(texts, ImageCodec::cameraFrameBudget);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), (CGSize{64, 64}));
  EXPECT_EQ(pixelsOf(picture).at<cv::Vec4b>(10, 3), cv::Vec4b(40, 40, 40, 255));
  const auto dot = ImageCodec::decode(tail, ImageCodec::cameraFrameBudget);
  ASSERT_TRUE(dot);
  EXPECT_EQ(pixelsOf(dot).at<cv::Vec4b>(0, 0), cv::Vec4b(99, 99, 99, 255));
}

// A bare code stream: SOC, then SIZ of one 64 x 64 picture with `components` of `depth` bits in `tile` x `tile` tiles.
Bytes codeStreamHeader(uint16_t components, uint8_t depth, uint32_t tile, uint16_t lengthAdjust = 0) {
  Bytes out{0xFF, 0x4F, 0xFF, 0x51};
  PictureFiles::putBigEndian(out, 38 + 3 * components + lengthAdjust, 2);
  PictureFiles::putBigEndian(out, 0, 2);
  for (const uint32_t value : {64u, 64u, 0u, 0u, tile, tile, 0u, 0u}) PictureFiles::putBigEndian(out, value, 4);
  PictureFiles::putBigEndian(out, components, 2);
  for (int c = 0; c < components; ++c) out.insert(out.end(), {uint8_t(depth - 1), 1, 1});
  return out;
}

// A bare code stream of 65 x 65 pixels in tiles of 1 x 1: 4225 tiles, past the 4096 the decoder takes.
Bytes manyTilesHeader() {
  Bytes out = codeStreamHeader(1, 8, 1);
  out[11] = 65;  // width
  out[15] = 65;  // height
  return out;
}

TEST(ImageCodecTest, HeadersTheDecodersCannotTakeCheaplyAreMalformed) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool read;
  };
  const Case cases[] = {
      {"jpeg 2000, three 8-bit components", codeStreamHeader(3, 8, 64), true},
      {"jpeg 2000, 16-bit", codeStreamHeader(1, 16, 64), true},
      {"jpeg 2000, five components", codeStreamHeader(5, 8, 64), false},
      {"jpeg 2000, 16384 components", codeStreamHeader(16384, 8, 64), false},
      {"jpeg 2000, 17-bit samples", codeStreamHeader(1, 17, 64), false},
      {"jpeg 2000, 4096 tiles", codeStreamHeader(1, 8, 1), true},
      {"jpeg 2000, zero tile size", codeStreamHeader(1, 8, 0), false},
      {"jpeg 2000, SIZ length not matching Csiz", codeStreamHeader(3, 8, 64, 3), false},
      {"png 16-bit grey with alpha", pngHeader(16, 4), true},
      {"png 1-bit grey", pngHeader(1, 0), true},
      {"png 16-bit palette", pngHeader(16, 3), false},
      {"png 4-bit rgb", pngHeader(4, 2), false},
      {"png colour type 7", pngHeader(8, 7), false},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureHeader::read(c.bytes).has_value(), c.read) << c.name;
  EXPECT_FALSE(PictureHeader::read(manyTilesHeader()));
}

// The line a picture refused for `reason` logs.
std::string refusedFor(const std::string& reason) { return "Picture refused: " + reason; }

// Each refused picture logs one line naming the first check that refused it,
// with its figures: the header walk's limits first, then the decoders' own.
TEST(ImageCodecTest, ARefusedPictureLogsOneLineNamingItsCheck) {
  testing::LogCapture log("");
  const cv::Mat grey(64, 64, CV_8U, cv::Scalar(90));
  const Bytes jpeg = PictureFiles::jpeg(grey);
  const Bytes png = PictureFiles::png(grey);
  const uint64_t pngCost = PictureHeader::read(png)->decodingBytes();
  const Bytes jpeg2000 = PictureFiles::jpeg2000(grey, {.codeStream = true});
  const std::string text = "not a picture at all\n";
  // 164 passes, each terminated, in each of 64 code-blocks of one bit-plane:
  // within the budget by its bit-planes, one byte past it by its passes.
  const Bytes passes = PictureFiles::jpeg2000EmptyLayers({256, 256}, 1, {.passes = 164, .codeBlockStyle = 0x04});
  const auto charged = *PictureHeader::read(passes);
  const uint64_t chargedBudget = charged.decodingBytes() - 1;
  const uint64_t byBitPlanes = charged.coding.tier2Bytes(charged.codeBlocks);
  // Its code-blocks' zero bit-planes leave them none of their band's.
  const Bytes threeLayers = PictureFiles::jpeg2000EmptyLayers({256, 256}, 3);
  const Bytes zeroBitPlanesPast = PictureFiles::withOneBitPlaneFewer(threeLayers);
  const Bytes thinPrecincts = PictureFiles::jpeg2000ThinPrecincts(1024, 31, 255);
  const std::string walkLine = refusedFor("OpenJPEG's progression walk takes 16578050048 steps, past the " +
                                          std::to_string(ImageCodec::maxProgressionSteps) + " allowed");
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t budget;
    std::string line;
  };
  const Case cases[] = {
      {"text", Bytes(text.begin(), text.end()), ImageCodec::artworkBudget,
       refusedFor("it is no PNG, JPEG or JPEG 2000 picture")},
      {"over the pixel cap", pngClaiming(10000, 5001), UINT64_MAX / 2,
       refusedFor("10000 x 5001 pixels, past the 50000000 allowed")},
      {"over the budget", png, pngCost - 1,
       refusedFor("its decoding needs " + std::to_string(pngCost) + " bytes, past the budget of " +
                  std::to_string(pngCost - 1))},
      {"png damaged", withBadLastChecksum(png), ImageCodec::artworkBudget,
       refusedFor("libpng finds its PNG data damaged or cut short")},
      {"jpeg scans", PictureFiles::progressiveJPEG(grey, 40), ImageCodec::artworkBudget,
       refusedFor("40 JPEG scans, past the 32 allowed")},
      {"jpeg cut short", truncated(jpeg, jpeg.size() - 40), ImageCodec::artworkBudget,
       refusedFor("its JPEG data is cut short")},
      {"jpeg 2000 code-blocks", PictureFiles::withCodeBlocks(jpeg2000, 4), ImageCodec::artworkBudget,
       refusedFor("JPEG 2000 code-blocks of 16 samples, under the 1024 allowed")},
      {"jpeg 2000 bit-planes", PictureFiles::jpeg2000EmptyCodingPasses({256, 256}, 88), ImageCodec::artworkBudget,
       refusedFor("JPEG 2000 bands of 30 bit-planes over 8-bit samples, past the 13 allowed")},
      {"jpeg 2000 tiles", manyTilesHeader(), ImageCodec::artworkBudget,
       refusedFor("4225 JPEG 2000 tiles, past the 4096 allowed")},
      {"jpeg 2000 components", codeStreamHeader(5, 8, 64), ImageCodec::artworkBudget,
       refusedFor("5 JPEG 2000 components, past the 4 the decoder reads")},
      // The walk reads 32 levels; the decoder's own check refuses them.
      {"jpeg 2000 resolutions", PictureFiles::jpeg2000EmptyLevels(32, 8), ImageCodec::artworkBudget,
       refusedFor("33 JPEG 2000 resolutions, past the 32 allowed")},
      {"jpeg 2000 without its last tile",
       withoutLastTilePart(PictureFiles::jpeg2000(grey, {.codeStream = true, .tile = 32})), ImageCodec::artworkBudget,
       refusedFor("its JPEG 2000 code stream ends with 1 tile missing")},
      {"jpeg 2000 passes past the bit-planes", passes, chargedBudget,
       refusedFor("its code-blocks' passes take " + std::to_string(charged.tier2Bytes()) +
                  " bytes of tier 2, past the " + std::to_string(charged.tier2Bytes() - 1) + " its budget leaves")},
      {"jpeg 2000 zero bit-planes past the band", zeroBitPlanesPast, ImageCodec::artworkBudget,
       refusedFor(JPEG2000Packets::unreadable)},
      {"jpeg 2000 progression walk", thinPrecincts, ImageCodec::artworkBudget, walkLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_FALSE(ImageCodec::decode(c.bytes, c.budget));
    EXPECT_EQ(log.messages("imaging"), std::vector<std::string>{c.line});
  }
  // The decoders check again what the libraries read.
  const Bytes layered = PictureFiles::jpeg2000EmptyLayers({256, 256}, 37, {.bitPlanes = 13});
  const uint64_t oneLayer = PictureHeader::read(PictureFiles::jpeg2000EmptyLayers({256, 256}, 1))->tier2Bytes();
  const uint64_t layers = PictureHeader::read(layered)->tier2Bytes();
  struct Decoding {
    const char* name;
    cv::Size size;
    std::function<bool(cv::Mat&)> decode;
    std::string line;
  };
  const Decoding decodings[] = {
      {"jpeg 2000 code-blocks", {64, 64},
       [&](cv::Mat& bgra) { return JPEG2000Decoder::decode(PictureFiles::withCodeBlocks(jpeg2000, 4), bgra, {}, 1 << 20); },
       refusedFor("JPEG 2000 code-blocks of 16 samples, under the 1024 allowed")},
      {"jpeg 2000 tier 2", {256, 256},
       [&](cv::Mat& bgra) { return JPEG2000Decoder::decode(layered, bgra, {}, oneLayer); },
       refusedFor("tier 2 would keep " + std::to_string(layers) + " bytes of its packets, past the " +
                  std::to_string(oneLayer) + " its header promised")},
      {"jpeg scans", {64, 64},
       [&](cv::Mat& bgra) { return JPEGCodec::decode(PictureFiles::progressiveJPEGWithHiddenScans(grey, 40), bgra, {}); },
       refusedFor("libjpeg meets JPEG scan 33, past the 32 allowed")},
      {"jpeg 2000 passes past the bit-planes", {256, 256},
       [&](cv::Mat& bgra) { return JPEG2000Decoder::decode(passes, bgra, {}, byBitPlanes); },
       refusedFor("its code-blocks' passes take " + std::to_string(charged.tier2Bytes()) +
                  " bytes of tier 2, past the " + std::to_string(byBitPlanes) + " its decode was given")},
      {"jpeg 2000 zero bit-planes past the band", {256, 256},
       [&](cv::Mat& bgra) {
         return JPEG2000Decoder::decode(zeroBitPlanesPast, bgra, {}, PictureHeader::read(threeLayers)->tier2Bytes());
       },
       refusedFor(JPEG2000Packets::unreadable)},
      {"jpeg 2000 progression walk", {1024, 1024},
       [&](cv::Mat& bgra) {
         return JPEG2000Decoder::decode(thinPrecincts, bgra, {}, PictureHeader::read(thinPrecincts)->tier2Bytes());
       },
       walkLine},
  };
  for (const Decoding& d : decodings) {
    SCOPED_TRACE(d.name);
    log.clear();
    cv::Mat bgra(d.size, CV_8UC4);
    EXPECT_FALSE(d.decode(bgra));
    EXPECT_EQ(log.messages("imaging"), std::vector<std::string>{d.line});
  }
}

TEST(ImageCodecTest, PicturesDecodedOrStoppedLogNothing) {
  testing::LogCapture log("");
  const cv::Mat grey(64, 64, CV_8U, cv::Scalar(90));
  std::stop_source stopped;
  stopped.request_stop();
  const Bytes jpeg2000 = PictureFiles::jpeg2000(grey);
  for (const Bytes& picture : {PictureFiles::jpeg(grey), PictureFiles::png(grey), jpeg2000}) {
    EXPECT_TRUE(ImageCodec::decode(picture));
    EXPECT_FALSE(ImageCodec::decode(picture, ImageCodec::artworkBudget, stopped.get_token()));
  }
  cv::Mat bgra(64, 64, CV_8UC4);
  EXPECT_FALSE(JPEG2000Decoder::decode(jpeg2000, bgra, stopped.get_token(), 1 << 20));
  EXPECT_EQ(log.messages("imaging"), std::vector<std::string>{});
}

TEST(ImageCodecTest, AFileThatCannotBeReadIsRefusedAsAPictureIs) {
  testing::LogCapture log("");
  EXPECT_FALSE(ImageCodec::readFile("/nonexistent/quellora/picture.png", ImageCodec::artworkBudget));
  EXPECT_EQ(log.messages("imaging"), std::vector<std::string>{refusedFor("its file is missing or not a regular file")});
}

}  // namespace
}  // namespace Quellora::platform::imaging
