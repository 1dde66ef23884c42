/*
 * Tests the capture records: ScannedImage's three base64 encoders with and without a picture,
 * FaceCapture's shared encoders and reset, ScannedFace's mesh list, DetectedObject's reading of
 * barcode and face observations, and ScannedImage under concurrent writers and a reader. Two local
 * helpers build a position-dependent BGRA gradient and turn base64 text back into pixels, so
 * encoded output can be compared pixel for pixel with what was stored. Tests that use a shared
 * instance clear it at their end, so the next test starts from empty state.
 */
#include <gtest/gtest.h>

#include <thread>

#include <opencv2/core.hpp>

#include "capture/DetectedObject.h"
#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "capture/ScannedImage.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "sdk/Base64.h"

using namespace Quellora;
using namespace Quellora::platform::imaging;

namespace {
// Every channel depends on the pixel's position (blue x*20, green y*40, red x+y, alpha 255), so
// any turn or flip changes the compared values; e.g. (x=2, y=1) gives (40, 40, 3, 255). uchar
// wraps past 255, but the sizes used here stay below that (6x3 peaks at 100, 80, 7).
cv::Mat gradient(int width, int height) {
  cv::Mat m(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) m.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x * 20), uchar(y * 40), uchar(x + y), 255);
  return m;
}

// Dereferences the optional text, the decoded bytes and the decoded image without checking, so
// callers assert the text is present before calling.
cv::Mat decodedPixels(const std::optional<std::string>& base64) {
  const auto bytes = Base64::decode(*base64);
  const auto image = ImageCodec::decode(*bytes);
  return matOf(*image->bitmap());
}
}  // namespace

TEST(ScannedImageTest, WithoutAPictureEveryEncoderGivesNothing) {
  ScannedImage scan;
  scan.setExitOrientation(Orientation::right);
  EXPECT_FALSE(scan.base64PNG());
  EXPECT_FALSE(scan.base64PNGExtracted());
  EXPECT_FALSE(scan.base64JPEGExtracted());
  scan.setCapturedImage(Image());  // a picture with no pixels cannot be encoded either
  EXPECT_FALSE(scan.base64PNG());
  EXPECT_FALSE(scan.base64JPEGExtracted());
}

TEST(ScannedImageTest, EncodesStoredPixelsWhateverTheOrientation) {
  const cv::Mat pixels = gradient(6, 3);
  ScannedImage scan;
  scan.setCapturedImage(Image(makeBitmap(pixels), 2, Orientation::left));
  const auto png = scan.base64PNG();
  ASSERT_TRUE(png);
  // For this picture the extracted PNG is the same text as the plain PNG.
  EXPECT_EQ(scan.base64PNGExtracted(), png);
  // NORM_INF of 0 means every channel of every pixel matches exactly; PNG is lossless, so the left
  // flag and scale 2 did not rotate or resample the pixels.
  EXPECT_EQ(cv::norm(decodedPixels(png), pixels, cv::NORM_INF), 0);  // stored order, not turned
  const auto jpeg = scan.base64JPEGExtracted();
  ASSERT_TRUE(jpeg);
  // Full quality: closer to the pixels than a mid-quality encoding.
  const auto mid = Base64::encode(*ImageCodec::encodeJPEG(Image(makeBitmap(pixels)), 0.5));
  // NORM_L1 sums the absolute differences over all pixels and channels, so a smaller total than
  // the 0.5-quality encoding shows the extracted JPEG used a higher quality.
  EXPECT_LT(cv::norm(decodedPixels(jpeg), pixels, cv::NORM_L1), cv::norm(decodedPixels(mid), pixels, cv::NORM_L1));

  // Changing the exit orientation after encoding must leave both encodings byte for byte the same.
  scan.setExitOrientation(Orientation::down);
  EXPECT_EQ(scan.base64PNG(), png);
  EXPECT_EQ(scan.base64JPEGExtracted(), jpeg);
  // The base64 text is a single line with no line breaks.
  EXPECT_EQ(png->find('\n'), std::string::npos);
}

TEST(FaceCaptureTest, WithoutAPhotoEncodersGiveAnEmptyTextAndResetClearsBoth) {
  // shared() returns the same instance in every test, so this test ends with reset() to leave it
  // empty.
  FaceCapture& capture = FaceCapture::shared();
  capture.setCapturedImage(Image(makeBitmap(gradient(4, 4))));
  capture.setFaceMeshData("{}");
  capture.reset();
  EXPECT_FALSE(capture.capturedImage());
  EXPECT_FALSE(capture.faceMeshData());
  EXPECT_EQ(capture.base64PNG(), std::string());
  EXPECT_EQ(capture.base64JPEG(), std::string());
  capture.setCapturedImage(Image());  // no pixels at all
  EXPECT_FALSE(capture.base64PNG());
  capture.reset();
}

TEST(FaceCaptureTest, PhotoIsReRenderedUprightInStoredPixelOrder) {
  const cv::Mat pixels = gradient(5, 2);
  FaceCapture& capture = FaceCapture::shared();
  // A filter-only photo flagged "right": rendered, stored order, flag dropped.
  capture.setCapturedImage(Image(makeFilterImage(pixels, {{0, 0}, {5, 2}}), 3, Orientation::right));
  const auto png = capture.base64PNG();
  ASSERT_TRUE(png && !png->empty());
  const auto decoded = ImageCodec::decode(*Base64::decode(*png));
  // The decoded PNG carries orientation up and the stored pixels unchanged, so the right flag is
  // dropped rather than applied.
  EXPECT_EQ(decoded->orientation(), Orientation::up);
  EXPECT_EQ(cv::norm(matOf(*decoded->bitmap()), pixels, cv::NORM_INF), 0);
  const auto jpeg = capture.base64JPEG();
  ASSERT_TRUE(jpeg && !jpeg->empty());
  // JPEG is lossy, so only the size is compared.
  EXPECT_EQ(decodedPixels(jpeg).size(), pixels.size());
  capture.reset();
}

TEST(ScannedFaceTest, StartsEmptyAndKeepsMeshesInCaptureOrder) {
  ScannedFace& face = ScannedFace::shared();
  // Clears meshes left by other tests, since the face is shared.
  face.setScannedMeshes({});
  EXPECT_FALSE(face.capturedImage());
  auto mesh = std::make_shared<platform::ar::FaceGeometry>();
  // The same mesh pointer goes in twice with segments 0 and 3; both entries are kept, in append
  // order.
  face.appendMesh({0, mesh});
  face.appendMesh({3, mesh});
  const auto meshes = face.scannedMeshes();
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].segment, 0);
  EXPECT_EQ(meshes[1].segment, 3);
  face.setScannedMeshes({});
}

TEST(DetectedObjectTest, ReadsBoxAndConfidenceOfEachObservationKind) {
  platform::vision::BarcodeObservation code;
  code.boundingBox = {{0.1, 0.2}, {0.3, 0.4}};
  code.confidence = 1.0;
  const DetectedObject barcode{code, "Barcode"};
  // The second pair of the box is its size, so the width is 0.3.
  EXPECT_DOUBLE_EQ(barcode.boundingBox().size.width, 0.3);
  EXPECT_DOUBLE_EQ(barcode.confidence(), 1.0);
  // Face observation built as box origin (0.5, 0.5), size (0.1, 0.1), confidence 0.7.
  const DetectedObject face{platform::vision::FaceObservation{{{0.5, 0.5}, {0.1, 0.1}}, 0.7}, "Face"};
  EXPECT_DOUBLE_EQ(face.confidence(), 0.7);
  EXPECT_DOUBLE_EQ(face.boundingBox().origin.x, 0.5);
}

TEST(ScannedImageTest, PictureAndOrientationMayBeWrittenFromTwoThreads) {
  // A photo callback replaces the picture while frames record their orientation and readers copy it.
  ScannedImage scan;
  const Image a(makeBitmap(gradient(4, 4))), b(makeBitmap(gradient(6, 2)));
  // A picture is set before the threads start, so every read in the loop below should find one.
  scan.setCapturedImage(a);
  std::thread photos([&] {
    for (int i = 0; i < 20000; ++i) scan.setCapturedImage(i % 2 ? a : b);
  });
  std::thread frames([&] {
    for (int i = 0; i < 20000; ++i) scan.setExitOrientation(i % 2 ? Orientation::right : Orientation::up);
  });
  int seen = 0;
  // seen counts reads that returned a picture with pixels; both a and b have a non-zero width, so
  // reaching 20000 means no read saw an empty or torn picture.
  for (int i = 0; i < 20000; ++i)
    if (const auto picture = scan.capturedImage()) seen += picture->bitmap()->width() > 0;
  photos.join();
  frames.join();
  EXPECT_EQ(seen, 20000);
  EXPECT_TRUE(scan.exitOrientation());
}
