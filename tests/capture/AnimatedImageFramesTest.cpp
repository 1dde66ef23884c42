#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <future>

#include "capture/AnimatedImageFrames.h"
#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/FuzzRegression.h"
#include "tests/capture/CaptureTest.h"

extern "C" int quelloraFramesFuzzOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

using platform::imaging::Image;
using namespace std::chrono_literals;

using testing::fixtures::PictureFiles;
using GifDisposal = PictureFiles::GifDisposal;
using GifFrame = PictureFiles::GifFrame;

cv::Vec4b pixel(const Image& frame, int x, int y) { return platform::imaging::matOf(*frame.bitmap()).at<cv::Vec4b>(y, x); }

const cv::Vec4b kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kClear{0, 0, 0, 0};

TEST(AnimatedImageFramesTest, GifFramesInFileOrderOnTheCanvas) {
  const auto frames = extractFrames(PictureFiles::gif(6, 5, {{0, 0, 6, 5, 1}, {2, 1, 2, 2, 2}, {0, 0, 6, 5, 3}}));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 3u);
  for (const auto& f : *frames) EXPECT_EQ(f.size(), (platform::CGSize{6, 5}));
  EXPECT_EQ(pixel((*frames)[0], 0, 0), kRed);
  EXPECT_EQ(pixel((*frames)[1], 0, 0), kRed);  // the second frame covers only its own rectangle
  EXPECT_EQ(pixel((*frames)[1], 2, 1), kGreen);
  EXPECT_EQ(pixel((*frames)[2], 3, 2), kBlue);
}

TEST(AnimatedImageFramesTest, DisposalTransparencyAndInterlace) {
  const auto frames = extractFrames(PictureFiles::gif(4, 16,
                                                      {{0, 0, 4, 16, 1, GifDisposal::previous},
                                                       {0, 0, 4, 16, 2, GifDisposal::background, 2},  // all transparent
                                                       {0, 0, 2, 16, 3, GifDisposal::background},
                                                       {2, 0, 2, 16, -1, GifDisposal::unspecified, -1, true}}));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 4u);
  EXPECT_EQ(pixel((*frames)[0], 0, 0), kRed);
  EXPECT_EQ(pixel((*frames)[1], 0, 0), kClear);  // red was restored away, green is transparent
  EXPECT_EQ(pixel((*frames)[2], 0, 0), kBlue);
  EXPECT_EQ(pixel((*frames)[3], 0, 0), kClear);  // blue cleared to the background
  for (int y = 0; y < 16; ++y) {
    const cv::Vec4b expected[] = {{0, 0, 0, 255}, kRed, kGreen, kBlue};
    EXPECT_EQ(pixel((*frames)[3], 3, y), expected[y % 4]) << y;
  }
}

TEST(AnimatedImageFramesTest, OtherPicturesGiveOneFrameAndNonPicturesNone) {
  const auto png = platform::imaging::ImageCodec::encodePNG(test::solidPicture({7, 2}, {1, 2, 3, 255}));
  const auto still = extractFrames(*png);
  ASSERT_TRUE(still);
  ASSERT_EQ(still->size(), 1u);
  EXPECT_EQ((*still)[0].size(), (platform::CGSize{7, 2}));
  EXPECT_FALSE(extractFrames({}));
  EXPECT_FALSE(extractFrames({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
  EXPECT_FALSE(extractFrames({'G', 'I', 'F', '8', '9'}));  // no image source from a cut header
}

TEST(AnimatedImageFramesTest, DamagedAndOversizedGifs) {
  const Bytes whole = PictureFiles::gif(8, 8, {{0, 0, 8, 8, 1}, {0, 0, 8, 8, 2}, {0, 0, 8, 8, 3}});
  // Cut inside the third frame: the first two.
  const Bytes cut(whole.begin(), whole.end() - 6);
  const auto partial = extractFrames(cut);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->size(), 2u);
  // No trailer and no frames at all: an empty list.
  const Bytes header = PictureFiles::gif(8, 8, {});
  const auto none = extractFrames(Bytes(header.begin(), header.end() - 1));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // A canvas above the budget gives nothing; so does one whose first composed frame would pass it.
  const auto huge = extractFrames(PictureFiles::gif(65535, 65535, {{0, 0, 1, 1, 1}}));
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->empty());
  const auto canvasAndFrame = extractFrames(PictureFiles::gif(4096, 4096, {{0, 0, 1, 1, 1}}));
  ASSERT_TRUE(canvasAndFrame);
  EXPECT_TRUE(canvasAndFrame->empty());
  // The frame count is capped.
  const auto many =
      extractFrames(PictureFiles::gif(1, 1, std::vector<GifFrame>(maxAnimationFrames + 5, GifFrame{0, 0, 1, 1, 1})));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->size(), maxAnimationFrames);
}

TEST(AnimatedImageFramesTest, AGifReadHoldsWhatItsCanvasAndFramesTake) {
  using platform::imaging::DecodingBudget;
  // A 6 x 5 canvas (120 bytes), then each frame's indices and its composed copy of the canvas.
  const Bytes small = PictureFiles::gif(6, 5, {{0, 0, 6, 5, 1}, {2, 1, 2, 2, 2}, {0, 0, 6, 5, 3}});
  ASSERT_EQ(animationReadingBytes(small), 120u + (30 + 120) + (4 + 120) + (30 + 120));
  EXPECT_EQ(animationReadingBytes(PictureFiles::gif(6, 5, {{0, 0, 6, 5, 1, GifDisposal::previous}})),
            120u + 30 + 2 * 120)
      << "the canvas kept to restore";
  // Within the limits: a canvas past the budget is refused before any share, at
  // most maxAnimationBytes are held, and frames past maxAnimationFrames are not counted.
  EXPECT_EQ(animationReadingBytes(PictureFiles::gif(65535, 65535, {{0, 0, 1, 1, 1}})), 0u);
  EXPECT_EQ(animationReadingBytes(PictureFiles::gif(4096, 4096, {{0, 0, 1, 1, 1}})), maxAnimationBytes);
  EXPECT_EQ(animationReadingBytes(
                PictureFiles::gif(1, 1, std::vector<GifFrame>(maxAnimationFrames + 5, GifFrame{0, 0, 1, 1, 1}))),
            4 + maxAnimationFrames * (1 + 4));
  const auto png = platform::imaging::ImageCodec::encodePNG(test::solidPicture({7, 2}, {1, 2, 3, 255}));
  EXPECT_EQ(animationReadingBytes(*png), 0u) << "not a GIF";
  // While other decodes hold all but a mebibyte of the shared budget, two small GIFs are read at once.
  // A read still waiting for its share is stopped, and gives no frames.
  const auto others = DecodingBudget::shared().acquire(DecodingBudget::processBytes - (1 << 20), {});
  ASSERT_TRUE(others);
  std::stop_source stop;
  const auto read = [&] { return extractFrames(small, stop.get_token())->size(); };
  auto first = std::async(std::launch::async, read), second = std::async(std::launch::async, read);
  // A bound for the fault, never reached otherwise.
  const bool finished =
      first.wait_for(10s) == std::future_status::ready && second.wait_for(10s) == std::future_status::ready;
  stop.request_stop();
  EXPECT_TRUE(finished) << "a read waited for a share it does not take";
  EXPECT_EQ(first.get(), 3u);
  EXPECT_EQ(second.get(), 3u);
}

// The fixtures' GIF of 15 frames of 1 x 1 that each restore the previous
// canvas: a few hundred bytes that hold two canvas copies a frame.
TEST(AnimatedImageFramesTest, TheRestoringFramesSeedHoldsTwoCanvasesAFrame) {
  const Bytes seed = testing::fuzzSeed("frames", "gif-15-frames-restoring-previous");
  EXPECT_EQ(seed, PictureFiles::gif(64, 64, std::vector<GifFrame>(15, {0, 0, 1, 1, 1, GifDisposal::previous})));
  EXPECT_LT(seed.size(), 1024u);
  constexpr uint64_t canvas = 64 * 64 * 4;
  EXPECT_EQ(animationReadingBytes(seed), canvas + 15 * (1 + 2 * canvas));
  const auto frames = extractFrames(seed);
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->size(), 15u);
}

void feed(const Bytes& input) { quelloraFramesFuzzOneInput(input.data(), input.size()); }
auto seedCorpus() { return testing::fuzzSeeds("frames"); }

TEST(AnimatedFramesFuzzRegressionTest, SeedsRunClean) {
  const auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 5u);
  for (const auto& [name, seed] : seeds) {
    EXPECT_EQ(extractFrames(seed).has_value(), !name.starts_with("bomb-")) << name;
    feed(seed);
  }
}

TEST(AnimatedFramesFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(AnimatedFramesFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed, 5000); }

}  // namespace
}  // namespace Quellora
