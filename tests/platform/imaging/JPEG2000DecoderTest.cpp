#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/PictureHeader.h"
#include "testing/fixtures/PictureFiles.h"

// Large one-tile pictures are decoded in bands of rows: each band gives the
// pixels a decode of the whole picture gives.
namespace Quellora::platform::imaging {
namespace {

using testing::fixtures::PictureFiles;

// Smooth shapes over noise, so that a lossy coding keeps detail in every band.
cv::Mat scene(cv::Size size, int type) {
  cv::Mat pixels(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) pixels.at<cv::Vec3b>(y, x) = {uint8_t(x), uint8_t(y), uint8_t(x + y)};
  }
  cv::Mat noise(size, CV_8UC3);
  cv::RNG(11).fill(noise, cv::RNG::NORMAL, 0, 20);
  pixels += noise;
  for (int i = 0; i < 12; ++i) {
    const cv::Scalar colour(i * 40 % 256, 200, i * 90 % 256);
    cv::circle(pixels, {i * 37 % size.width, i * 53 % size.height}, 9 + i * 5, colour, cv::FILLED);
  }
  if (type == CV_8UC3) return pixels;
  cv::Mat grey;
  cv::cvtColor(pixels, grey, cv::COLOR_BGR2GRAY);
  if (type == CV_8U) return grey;
  grey.convertTo(grey, CV_16U, 257);
  return grey;
}

struct Case {
  std::string name;
  PictureFiles::Bytes bytes;
  cv::Size size;
};

// The picture decoded into `bgra` in bands of `bandPixels`, within what its header says tier 2 keeps.
bool decode(const Case& c, cv::Mat& bgra, int64_t bandPixels) {
  return JPEG2000Decoder::decode(c.bytes, bgra, {}, PictureHeader::read(c.bytes)->tier2Bytes(), bandPixels);
}

std::vector<Case> cases() {
  const cv::Size odd(301, 257), even(256, 320);
  // A row above a multiple of 64, where 4:2:0 bands of five levels start: bands
  // ending there would hold no row of Cb and Cr.
  const cv::Point offset(3, 63);
  std::vector<Case> all;
  for (const double compression : {0.0, 12.0}) {
    const std::string coding = compression > 0 ? "lossy " : "lossless ";
    const PictureFiles::Jpeg2000Layout plain{.compression = compression};
    const PictureFiles::Jpeg2000Layout shifted{.compression = compression, .origin = offset};
    const PictureFiles::Jpeg2000Layout codeStream{.codeStream = true, .compression = compression, .origin = {1, 1}};
    const cv::Mat colour = scene(odd, CV_8UC3);
    all.push_back({coding + "grey", PictureFiles::jpeg2000(scene(odd, CV_8U), plain), odd});
    all.push_back({coding + "16-bit grey, offset", PictureFiles::jpeg2000(scene(odd, CV_16U), shifted), odd});
    all.push_back({coding + "RGB, offset", PictureFiles::jpeg2000(colour, shifted), odd});
    all.push_back({coding + "RGB code stream, offset", PictureFiles::jpeg2000(colour, codeStream), odd});
    all.push_back({coding + "sYCC 4:2:2", PictureFiles::jpeg2000YCC(colour, {2, 1}, plain), odd});
    all.push_back({coding + "sYCC 4:2:0", PictureFiles::jpeg2000YCC(scene(even, CV_8UC3), {2, 2}, plain), even});
    all.push_back({coding + "sYCC 4:2:0, offset", PictureFiles::jpeg2000YCC(colour, {2, 2}, shifted), odd});
    all.push_back(
        {coding + "sYCC 4:2:0 code stream, offset", PictureFiles::jpeg2000YCC(colour, {2, 2}, codeStream), odd});
  }
  return all;
}

cv::Mat wholeDecode(const Case& c) {
  cv::Mat whole(c.size, CV_8UC4, cv::Scalar::all(0));
  EXPECT_TRUE(decode(c, whole, int64_t(c.size.area())));
  return whole;
}

TEST(JPEG2000DecoderTest, BandsDecodeAsTheWholePicture) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const cv::Mat whole = wholeDecode(c);
    // Bands of the fewest rows the picture's levels and subsampling allow, and of 40 and 100 rows' worth.
    for (const int64_t bandPixels : {1, 40 * c.size.width, 100 * c.size.width}) {
      SCOPED_TRACE(bandPixels);
      cv::Mat banded(c.size, CV_8UC4, cv::Scalar::all(0));
      EXPECT_TRUE(decode(c, banded, bandPixels));
      EXPECT_EQ(cv::norm(banded, whole, cv::NORM_INF), 0);
    }
  }
}

TEST(JPEG2000DecoderTest, LossyBandsStartOnARowOfTheDeepestLevel) {
  // Where the bands of an irreversibly coded picture start between rows of its
  // deepest level (every 16 rows, where its five levels ask for 32), a few of
  // its pixels come out one off.
  const cv::Size size(2100, 2100);
  const Case large{"", PictureFiles::jpeg2000(scene(size, CV_8U), {.compression = 12}), size};
  cv::Mat banded(size, CV_8UC4, cv::Scalar::all(0));
  ASSERT_TRUE(decode(large, banded, 1));
  EXPECT_EQ(cv::norm(banded, wholeDecode(large), cv::NORM_INF), 0);
}

}  // namespace
}  // namespace Quellora::platform::imaging
