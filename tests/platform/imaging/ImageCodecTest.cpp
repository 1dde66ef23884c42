#include "platform/imaging/ImageCodec.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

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

Bytes encoded(const cv::Mat& m, const char* extension) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(cv::imencode(extension, m, out));
  return Bytes(out.begin(), out.end());
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void putBigEndian(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// An EXIF block (big-endian TIFF) with one entry: orientation 6 (turn right).
Bytes exifTurnedRight() {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
}

Bytes withJpegExif(const Bytes& jpeg) {
  Bytes exif{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = exifTurnedRight();
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  Bytes out{0xFF, 0xD8, 0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// An eXIf chunk right after IHDR.
Bytes withPngExif(const Bytes& png) {
  const size_t afterHeader = 8 + 25;
  Bytes chunk;
  putBigEndian(chunk, uint32_t(exifTurnedRight().size()));
  const Bytes body = [] {
    Bytes b{'e', 'X', 'I', 'f'};
    const Bytes tiff = exifTurnedRight();
    b.insert(b.end(), tiff.begin(), tiff.end());
    return b;
  }();
  chunk.insert(chunk.end(), body.begin(), body.end());
  putBigEndian(chunk, crc32(body.data(), body.size()));
  Bytes out(png.begin(), png.begin() + afterHeader);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + afterHeader, png.end());
  return out;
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
  for (const Bytes& tagged : {withJpegExif(encoded(bgr, ".jpg")), withPngExif(encoded(bgr, ".png"))}) {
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
  const Bytes jp2 = encoded(bgr, ".jp2");
  for (const Bytes& bytes : {jp2, codeStreamOf(jp2)}) {
    const auto image = ImageCodec::decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{64, 48}));
    EXPECT_LE(cv::norm(pixelsOf(image), gradient(), cv::NORM_INF), 8);
  }
}

TEST(ImageCodecTest, GreyAndSixteenBitPicturesBecomeBgra) {
  cv::Mat grey(5, 7, CV_8U, cv::Scalar(77));
  const auto fromGrey = ImageCodec::decode(encoded(grey, ".png"));
  ASSERT_TRUE(fromGrey);
  EXPECT_EQ(pixelsOf(fromGrey).at<cv::Vec4b>(2, 3), cv::Vec4b(77, 77, 77, 255));
  cv::Mat deep(5, 7, CV_16UC3, cv::Scalar(257 * 10, 257 * 20, 257 * 30));
  const auto fromDeep = ImageCodec::decode(encoded(deep, ".png"));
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

// A PNG header announcing `width` x `height` followed by garbage.
Bytes pngClaiming(uint32_t width, uint32_t height) {
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  putBigEndian(out, width);
  putBigEndian(out, height);
  out.insert(out.end(), {8, 6, 0, 0, 0});
  putBigEndian(out, crc32(out.data() + 12, 17));
  out.insert(out.end(), 200, 0x42);
  return out;
}

TEST(ImageCodecTest, BadInputGivesNoImage) {
  const cv::Mat bgr = [] {
    cv::Mat out;
    cv::cvtColor(gradient(), out, cv::COLOR_BGRA2BGR);
    return out;
  }();
  const Bytes png = encoded(bgr, ".png");
  const Bytes jpeg = encoded(bgr, ".jpg");
  const Bytes jp2 = encoded(bgr, ".jp2");
  const std::string text = "not a picture at all\n";
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"png cut short", truncated(png, png.size() / 2)},
      {"png header only", truncated(png, 40)},
      {"png corrupt", corrupted(png)},
      {"jpeg cut short", truncated(jpeg, jpeg.size() / 2)},
      {"jpeg signature only", truncated(jpeg, 3)},
      {"jp2 cut short", truncated(jp2, jp2.size() / 2)},
      {"code stream cut short", truncated(codeStreamOf(jp2), 30)},
      {"over the pixel cap", pngClaiming(10000, 5001)},
      {"zero width", pngClaiming(0, 10)},
      {"bitmap (foreign format)", encoded(bgr, ".bmp")},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(ImageCodec::decode(bytes)) << name;
  // At the cap itself the header passes and the garbage fails in the decoder.
  EXPECT_FALSE(ImageCodec::decode(pngClaiming(10000, 5000)));
}

}  // namespace
}  // namespace Quellora::platform::imaging
