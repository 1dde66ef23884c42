/*
 * Tests document extraction: extractDocument on a composed ID-card frame with the OpenCV vision
 * backend, perspectiveCorrectedImage from the frame's true corners, rejection of rectangles that
 * leave the picture, failures from no document, no pixels or a scripted request error,
 * indifference to the orientation flag, and the JPEG base64 round trip. Results are judged with
 * likeness, a normalised cross-correlation against the fixture card image, and with the messages
 * logged under the "ImageUtilities" source.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "capture/DocumentExtraction.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "sdk/Base64.h"
#include "tests/capture/CaptureTest.h"
#include "tests/platform/vision/VisionFrames.h"

namespace Quellora {
namespace {

using platform::CGPoint;
using platform::CGRect;
using platform::imaging::FilterImage;
using platform::imaging::Image;
using platform::vision::RectangleObservation;
using platform::vision::test::VisionDocuments;
using testing::fixtures::Frame;
using testing::fixtures::FrameOptions;
using testing::fixtures::Frames;

// Log source of the extraction messages; logged(kSource) keeps only these.
constexpr const char* kSource = "ImageUtilities";

// Normalised cross-correlation of two pictures' grey values at one size.
double likeness(const cv::Mat& bgrOrBgra, const cv::Mat& reference) {
  // Converts to one grey channel, resizes to the reference size with area averaging, and converts
  // to float for matchTemplate.
  auto grey = [&](const cv::Mat& m) {
    cv::Mat g, r;
    cv::cvtColor(m, g, m.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::resize(g, r, reference.size(), 0, 0, cv::INTER_AREA);
    r.convertTo(r, CV_32F);
    return r;
  };
  cv::Mat score;
  // Both inputs have the same size, so TM_CCOEFF_NORMED gives a single score in [-1, 1], where 1
  // means the same up to brightness and contrast.
  cv::matchTemplate(grey(bgrOrBgra), grey(reference), score, cv::TM_CCOEFF_NORMED);
  return score.at<float>(0, 0);
}

// The card takes 55% of the frame width with slight perspective and an optional roll;
// frame.corners records where its corners landed.
Frame idFrontFrame(cv::Size size, int roll = 0) {
  FrameOptions options;
  options.size = size;
  options.widthShare = 0.55;
  options.perspective = 0.05;
  options.roll = roll;
  return Frames::compose(VisionDocuments::idFront(), options);
}

// Frame pixel -> fraction of the picture, origin lower left.
CGPoint fraction(cv::Point2f p, cv::Size size) { return {p.x / size.width, 1 - p.y / size.height}; }

// The observation a detector would report for the frame's true corners, reading c as top-left,
// top-right, bottom-right, bottom-left.
RectangleObservation observationOf(const Frame& frame) {
  const auto& c = *frame.corners;
  const cv::Size size = frame.image.size();
  cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(c.begin(), c.end()));
  // The bounding box is clipped to the frame, since boxes reaching outside the picture are
  // rejected (see BoxesMustLieInsideThePicture).
  box &= cv::Rect2f(0, 0, float(size.width), float(size.height));
  RectangleObservation o;
  // box.y + box.height is the bottom edge in top-down pixels; one minus its fraction is the
  // lower-left origin.
  o.boundingBox = {{box.x / size.width, 1 - (box.y + box.height) / size.height},
                   {box.width / size.width, box.height / size.height}};
  o.confidence = 1;
  o.topLeft = fraction(c[0], size);
  o.topRight = fraction(c[1], size);
  o.bottomRight = fraction(c[2], size);
  o.bottomLeft = fraction(c[3], size);
  return o;
}

class DocumentExtractionTest : public test::CaptureTest {};

TEST_F(DocumentExtractionTest, StraightensTheFixtureDocument) {
  platform::vision::OpenCVVisionBackend vision;
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    const Frame frame = idFrontFrame(size);
    const auto document = extractDocument(test::pictureOf(frame.image), vision);
    ASSERT_TRUE(document) << size;
    const double aspect = document->extent().size.width / document->extent().size.height;
    // The card is 856:540, about 1.585, allowed to differ by 0.08.
    EXPECT_NEAR(aspect, 856.0 / 540.0, 0.08) << size;
    EXPECT_GT(likeness(platform::imaging::matOf(*document), VisionDocuments::idFront().image), 0.85) << size;
  }
}

TEST_F(DocumentExtractionTest, TrueCornersGiveTheDocumentBack) {
  const Frame frame = idFrontFrame({1280, 720});
  const Image picture = test::pictureOf(frame.image);
  const auto corrected = perspectiveCorrectedImage(FilterImage::from(*picture.bitmap()), observationOf(frame));
  ASSERT_TRUE(corrected);
  EXPECT_GT(likeness(platform::imaging::matOf(*corrected), VisionDocuments::idFront().image), 0.9);

  // The same picture as a crop whose extent starts at (300, 200): the quad is
  // taken in the extent's own coordinates.
  const cv::Mat& pixels = frame.image;
  // An extent starting at (300, 200) over the same pixels; the same normalised corners must still
  // give the card, so the quad is read relative to the extent.
  const FilterImage offset = platform::imaging::makeFilterImage(pixels, {{300, 200}, {double(pixels.cols), double(pixels.rows)}});
  const auto shifted = perspectiveCorrectedImage(offset, observationOf(frame));
  ASSERT_TRUE(shifted);
  EXPECT_GT(likeness(platform::imaging::matOf(*shifted), VisionDocuments::idFront().image), 0.9);
}

TEST_F(DocumentExtractionTest, BoxesMustLieInsideThePicture) {
  const FilterImage input = FilterImage::from(*test::solidPicture({200, 100}, {90, 90, 90, 255}).bitmap());
  // Builds an axis-aligned quad whose corners are the box's corners in lower-left-origin
  // fractions.
  auto observation = [](CGRect box) {
    RectangleObservation o;
    o.boundingBox = box;
    o.bottomLeft = box.origin;
    o.topLeft = {box.origin.x, box.origin.y + box.size.height};
    o.topRight = {box.origin.x + box.size.width, box.origin.y + box.size.height};
    o.bottomRight = {box.origin.x + box.size.width, box.origin.y};
    return o;
  };
  EXPECT_TRUE(perspectiveCorrectedImage(input, observation({{0, 0}, {1, 1}})));  // touching the edges
  EXPECT_TRUE(perspectiveCorrectedImage(input, observation({{0.25, 0.5}, {0.5, 0.5}})));
  clearLog();
  // x 0.6 plus width 0.5 reaches 1.1, past the right edge, so the result is empty with exactly one
  // log line.
  EXPECT_FALSE(perspectiveCorrectedImage(input, observation({{0.6, 0.1}, {0.5, 0.5}})));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"invalid detected rectangle"});

  platform::vision::ScriptedVisionBackend vision;
  // A box starting at x = -0.1 lies partly left of the picture; extractDocument logs the rectangle
  // error first, then its own failure.
  vision.setDocuments({observation({{-0.1, 0}, {0.5, 0.5}})});
  clearLog();
  EXPECT_FALSE(extractDocument(Image(input), vision));
  EXPECT_EQ(logged(kSource), (std::vector<std::string>{"invalid detected rectangle", "Unable to get document image."}));
}

TEST_F(DocumentExtractionTest, NoDocumentNoPixelsOrAFailedRequestGiveNone) {
  platform::vision::OpenCVVisionBackend real;
  // The empty desk has no document, so the real backend finds none.
  EXPECT_FALSE(extractDocument(test::pictureOf(Frames::emptyDesk({1280, 720}).image), real));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Unable to get document image."});
  clearLog();
  EXPECT_FALSE(extractDocument(Image(), real));
  // An empty Image has no pixels, and the message names the first step that fails.
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Failed to create CIImage from UIImage"});
  platform::vision::ScriptedVisionBackend failing;
  // The scripted document request fails with "busy", and that text ends the logged message.
  failing.setError(platform::vision::ScriptedVisionBackend::Request::documents, "busy");
  clearLog();
  EXPECT_FALSE(extractDocument(test::solidPicture({50, 50}, {0, 0, 0, 255}), failing));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Error performing document detection request: busy"});
}

TEST_F(DocumentExtractionTest, PixelsAreUsedAsStored) {
  // The orientation flag does not turn the result.
  const Frame frame = idFrontFrame({1280, 720});
  platform::vision::OpenCVVisionBackend vision;
  const auto up = extractDocument(test::pictureOf(frame.image), vision);
  // Same pixels flagged right at scale 1; extent and pixels must equal the unflagged result
  // exactly.
  const auto flagged = extractDocument(Image(platform::imaging::makeBitmap(frame.image), 1, platform::imaging::Orientation::right), vision);
  ASSERT_TRUE(up && flagged);
  EXPECT_EQ(up->extent(), flagged->extent());
  EXPECT_EQ(cv::norm(platform::imaging::matOf(*up), platform::imaging::matOf(*flagged), cv::NORM_INF), 0);
}

TEST_F(DocumentExtractionTest, JpegBase64RoundTrip) {
  const Frame frame = idFrontFrame({1280, 720});
  const auto text = extractDocumentToJPEGBase64String(test::pictureOf(frame.image));
  ASSERT_TRUE(text);
  // The text has neither CR nor LF.
  EXPECT_EQ(text->find_first_of("\r\n"), std::string::npos);
  const Image decoded = base64StringToImage(*text);
  ASSERT_TRUE(decoded.bitmap());
  EXPECT_GT(likeness(platform::imaging::matOf(*decoded.bitmap()), VisionDocuments::idFront().image), 0.85);
  EXPECT_FALSE(extractDocumentToJPEGBase64String(Image()));
}

TEST_F(DocumentExtractionTest, Base64ThatIsNoPictureGivesTheEmptyImage) {
  const auto png = platform::imaging::ImageCodec::encodePNG(test::solidPicture({4, 3}, {1, 2, 3, 255}));
  const std::string text = Base64::encode(*png);
  EXPECT_EQ(base64StringToImage(text).size(), (platform::CGSize{4, 3}));
  // Three bad inputs: valid base64 with a newline after 8 characters, valid base64 of two bytes
  // that are no image, and characters outside the base64 alphabet; each gives the empty image.
  for (const std::string& bad : {text.substr(0, 8) + "\n" + text.substr(8), Base64::encode({'n', 'o'}), std::string("%%%")}) {
    EXPECT_TRUE(base64StringToImage(bad).isEmpty()) << bad;
  }
}

}  // namespace
}  // namespace Quellora
