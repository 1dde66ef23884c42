#include <gtest/gtest.h>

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

// Every attempt of the read, with the real analyses, in a child; true when it found nothing. A read of the
// noise at its full size runs past the child's limit.
std::optional<testing::ChildCost> costOfReading(const Image& picture) {
  return testing::costInChild(
      [&] {
        BarcodeReader reader(std::make_shared<platform::vision::OpenCVVisionBackend>());
        return !reader.readCodesWithAutoDetection(picture, Orientation::up).result;
      },
      12);
}

class BarcodeReadingCostTest : public test::CaptureTest {};

// Each attempt on the noise finds a "document" most of the picture tall and
// reads it, then the whole picture; on the desk it finds none. Both reads make
// all 16 attempts and find nothing within the child's CPU limit, and the noise
// takes less than twice the desk's memory. AnalysisBench measures their time.
TEST_F(BarcodeReadingCostTest, NoiseThatLooksLikeALargeDocumentCostsAFewEmptyDesks) {
  const Bytes noise = PictureFiles::repeatedNoiseRows(kSide);
  EXPECT_LT(noise.size(), 64u << 10);
  const Image deskPicture = test::pictureOf(Frames::emptyDesk({kSide, kSide}).image);
  const auto picture = ImageCodec::decode(noise);
  ASSERT_TRUE(picture);
  const auto desk = costOfReading(deskPicture);
  const auto crafted = costOfReading(*picture);
  ASSERT_TRUE(desk) << "the child ran past its CPU limit";
  EXPECT_TRUE(desk->answer);
  ASSERT_TRUE(crafted) << "the child ran past its CPU limit";
  EXPECT_TRUE(crafted->answer);
  EXPECT_LT(crafted->peakGrowth, 2 * desk->peakGrowth) << desk->peakGrowth / MiB << " MiB";
}

// The picture decoder's fuzz corpus holds the same noise, smaller: every
// mutation of a seed is decoded in the corpus's regression test.
TEST_F(BarcodeReadingCostTest, TheImageCorpusHoldsTheNoiseSmaller) {
  const auto seed = ImageCodec::decode(testing::fuzzSeed("image", "png-1-bit-noise-of-64-rows-repeated-512x512"));
  const auto made = ImageCodec::decode(PictureFiles::repeatedNoiseRows(512));
  ASSERT_TRUE(seed);
  ASSERT_TRUE(made);
  const cv::Mat& a = platform::imaging::matOf(*seed->bitmap());
  const cv::Mat& b = platform::imaging::matOf(*made->bitmap());
  ASSERT_EQ(a.size(), cv::Size(512, 512));
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace Quellora
