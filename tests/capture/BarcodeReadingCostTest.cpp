#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/core.hpp>

#include "capture/BarcodeReader.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/CostInChild.h"
#include "testing/support/FuzzRegression.h"
#include "tests/capture/CaptureTest.h"

// What a barcode read of a large picture costs, measured in forked children
// under CPU and memory limits.
namespace Quellora {
namespace {

using platform::imaging::Image;
using platform::imaging::ImageCodec;
using platform::imaging::Orientation;
using testing::fixtures::Frames;
using testing::fixtures::PictureFiles;

constexpr int kSide = 3212;
constexpr uint64_t MiB = 1 << 20;

// One bit a pixel of noise, a block of 64 rows repeated down the picture: a
// small file that the document search takes for a large document.
Bytes noisePNG(int side) {
  cv::Mat block(64, side, CV_8U);
  cv::RNG(71).fill(block, cv::RNG::UNIFORM, 0, 2);
  block *= 255;
  cv::Mat rows;
  cv::repeat(block, (side + 63) / 64, 1, rows);
  return PictureFiles::png(rows.rowRange(0, side), {.bilevel = true});
}

// Every attempt of the read, with the real analyses, in a child; true when it found nothing.
std::optional<testing::ChildCost> costOfReading(const Image& picture) {
  return testing::costInChild(
      [&] {
        BarcodeReader reader(std::make_shared<platform::vision::OpenCVVisionBackend>());
        return !reader.readCodesWithAutoDetection(picture, Orientation::up).result;
      },
      12);
}

// The least cost of two reads: a busy machine only ever adds CPU time.
std::optional<testing::ChildCost> leastCost(std::optional<testing::ChildCost> a, std::optional<testing::ChildCost> b) {
  if (!a || !b) return std::nullopt;
  return testing::ChildCost{a->answer && b->answer, std::min(a->cpuSeconds, b->cpuSeconds),
                            std::min(a->peakGrowth, b->peakGrowth)};
}

class BarcodeReadingCostTest : public test::CaptureTest {};

// Each attempt on the noise finds a "document" most of the picture tall and
// reads it, then the whole picture; on the desk it finds none. Both reads make
// all 16 attempts and find nothing: the noise costs a few desks at most.
TEST_F(BarcodeReadingCostTest, NoiseThatLooksLikeALargeDocumentCostsAFewEmptyDesks) {
  const Bytes noise = noisePNG(kSide);
  EXPECT_LT(noise.size(), 64u << 10);
  const Image deskPicture = test::pictureOf(Frames::emptyDesk({kSide, kSide}).image);
  const auto picture = ImageCodec::decode(noise);
  ASSERT_TRUE(picture);
  // Measured in turns, so that a burst of other work weighs on both alike.
  const auto firstDesk = costOfReading(deskPicture);
  const auto firstCrafted = costOfReading(*picture);
  const auto desk = leastCost(firstDesk, costOfReading(deskPicture));
  const auto crafted = leastCost(firstCrafted, costOfReading(*picture));
  ASSERT_TRUE(desk) << "the child ran past its CPU limit";
  EXPECT_TRUE(desk->answer);
  ASSERT_TRUE(crafted) << "the child ran past its CPU limit";
  EXPECT_TRUE(crafted->answer);
  EXPECT_LT(crafted->cpuSeconds, 4 * desk->cpuSeconds) << desk->cpuSeconds;
  EXPECT_LT(crafted->peakGrowth, 2 * desk->peakGrowth) << desk->peakGrowth / MiB << " MiB";
}

// The picture decoder's fuzz corpus holds the same noise, smaller: every
// mutation of a seed is decoded in the corpus's regression test.
TEST_F(BarcodeReadingCostTest, TheImageCorpusHoldsTheNoiseSmaller) {
  const auto seed = ImageCodec::decode(testing::fuzzSeed("image", "png-1-bit-noise-of-64-rows-repeated-512x512"));
  const auto made = ImageCodec::decode(noisePNG(512));
  ASSERT_TRUE(seed);
  ASSERT_TRUE(made);
  const cv::Mat& a = platform::imaging::matOf(*seed->bitmap());
  const cv::Mat& b = platform::imaging::matOf(*made->bitmap());
  ASSERT_EQ(a.size(), cv::Size(512, 512));
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace Quellora
