/*
 * Tests DocumentReader: ocrDocument on a composed ID front with the OpenCV backend, failure on an
 * empty desk, the mean line confidence from a scripted recogniser, extractText's log lines and
 * request counts for each failure kind, a zero-area document, indifference to orientation, and
 * prepareImageForOCR's stretch to black on white. The reader's vision is whatever backend
 * platform::Services::current() holds, so each test installs one with setVision before building a
 * reader. A last test checks that the capture subjects deliver values only to the subscribers
 * present at send time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/CaptureSubjects.h"
#include "capture/DocumentReader.h"
#include "platform/Services.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "testing/fixtures/Frame.h"
#include "tests/capture/CaptureTest.h"
#include "tests/platform/vision/VisionFrames.h"

namespace Quellora {
namespace {

using platform::imaging::Image;
using platform::imaging::Orientation;
using platform::vision::ScriptedVisionBackend;
using platform::vision::TextObservation;

// Log source of the reader's own messages; extraction failures are logged under "ImageUtilities".
constexpr const char* kSource = "DocumentReader";

// A 1920x1080 frame with the card at 60% width; the seed picks the composed variant, and the
// orientation test uses 5.
testing::fixtures::Frame idFrontFrame(uint64_t seed = 3) {
  testing::fixtures::FrameOptions options;
  options.size = {1920, 1080};
  options.widthShare = 0.6;
  options.perspective = 0.03;
  options.seed = seed;
  return testing::fixtures::Frames::compose(platform::vision::test::VisionDocuments::idFront(), options);
}

class DocumentReaderTest : public test::CaptureTest {
 protected:
  // Installs the fixture's scripted backend as the current vision, so its documents and text can
  // be scripted per test.
  void useScripted() { platform::Services::current().setVision(scripted); }
  std::shared_ptr<ScriptedVisionBackend> scripted = std::make_shared<ScriptedVisionBackend>();
};

TEST_F(DocumentReaderTest, ReadsTheFixtureIdFront) {
  platform::Services::current().setVision(std::make_shared<platform::vision::OpenCVVisionBackend>());
  const auto read = DocumentReader(test::pictureOf(idFrontFrame().image), Orientation::up).ocrDocument();
  ASSERT_TRUE(read);
  ASSERT_GE(read->extractedText.size(), 4u);
  ASSERT_TRUE(read->averageConfidence);
  EXPECT_GT(*read->averageConfidence, 0.5f);
  EXPECT_LE(*read->averageConfidence, 1.0f);
  std::string all;
  for (const auto& line : read->extractedText) all += line + "\n";
  EXPECT_NE(all.find("DOE"), std::string::npos) << all;
  EXPECT_NE(all.find("1234 MAPLE AVENUE"), std::string::npos) << all;
  // The corrected image is the colour document, about the card's shape.
  ASSERT_TRUE(read->correctedImage.filterImage());
  const auto size = read->correctedImage.size();
  EXPECT_NEAR(size.width / size.height, 856.0 / 540.0, 0.08);
  // Samples the pixel 20 columns in at mid-height; unequal channels show the colour copy was kept.
  const cv::Vec4b p = platform::imaging::matOf(*read->correctedImage.filterImage()).at<cv::Vec4b>(int(size.height / 2), 20);
  EXPECT_FALSE(p[0] == p[1] && p[1] == p[2]) << "expected colour, not the grey recognition copy";
}

TEST_F(DocumentReaderTest, PageWithoutADocumentGivesNone) {
  platform::Services::current().setVision(std::make_shared<platform::vision::OpenCVVisionBackend>());
  const auto empty = testing::fixtures::Frames::emptyDesk({1280, 720});
  EXPECT_FALSE(DocumentReader(test::pictureOf(empty.image), Orientation::up).ocrDocument());
  // Two lines under two sources: the reader's failure and the extraction failure beneath it.
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Could not correct or prepare image for OCR"});
  EXPECT_EQ(logged("ImageUtilities"), std::vector<std::string>{"Unable to get document image."});
}

TEST_F(DocumentReaderTest, MeanConfidenceOfTheLinesInRecognitionOrder) {
  useScripted();
  // A quad over the whole picture, so extraction always succeeds and only the scripted text varies
  // between cases.
  platform::vision::RectangleObservation whole;
  whole.boundingBox = {{0, 0}, {1, 1}};
  whole.topLeft = {0, 1};
  whole.topRight = {1, 1};
  whole.bottomRight = {1, 0};
  whole.bottomLeft = {0, 0};
  scripted->setDocuments({whole});
  const Image picture = test::solidPicture({200, 120}, {20, 120, 220, 255});
  struct Case {
    std::vector<TextObservation> lines;
    std::vector<std::string> texts;
    std::optional<float> average;
  };
  // No lines give no average (nullopt, not 0); one line at 0.6 gives 0.6; lines at 1.0 and 0.5
  // give (1.0 + 0.5) / 2 = 0.75, and the texts keep recognition order (B before A), not sorted.
  const Case cases[] = {
      {{}, {}, std::nullopt},
      {{{{}, 0.6, "ONE"}}, {"ONE"}, 0.6f},
      {{{{}, 1.0, "B LINE"}, {{}, 0.5, "A LINE"}}, {"B LINE", "A LINE"}, 0.75f},
  };
  for (const auto& c : cases) {
    scripted->setText(c.lines);
    const auto read = DocumentReader(picture, Orientation::up).ocrDocument();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->extractedText, c.texts);
    // Presence is compared first, so the empty case never dereferences an average.
    EXPECT_EQ(read->averageConfidence.has_value(), c.average.has_value());
    if (c.average) {
      EXPECT_FLOAT_EQ(*read->averageConfidence, *c.average);
    }
  }
  // A failing recogniser: no lines, no average, nothing logged.
  scripted->setError(ScriptedVisionBackend::Request::text, "engine gone");
  // A failed text request still yields a read, here with the left orientation.
  const auto failed = DocumentReader(picture, Orientation::left).ocrDocument();
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->extractedText.empty());
  EXPECT_FALSE(failed->averageConfidence);
  EXPECT_TRUE(logged(kSource).empty());
}

// A recogniser that fails other than with a request error.
class BrokenRecogniser : public ScriptedVisionBackend {
 public:
  // Calls the base first so the request is counted, then throws an exception that is not a request
  // error.
  std::vector<TextObservation> recognizeText(const Image& picture,
                                             const platform::vision::TextRecognitionOptions& options) override {
    ScriptedVisionBackend::recognizeText(picture, options);
    throw std::runtime_error("out of engines");
  }
};

TEST_F(DocumentReaderTest, PlainTextReadLogsWhyItReadNothing) {
  const Image picture = test::solidPicture({200, 120}, {20, 120, 220, 255});
  const auto page = platform::imaging::FilterImage::from(*picture.bitmap());
  // An empty pixel store with a zero extent: a document image that has no pixels.
  const platform::imaging::FilterImage noPixels(std::make_shared<const platform::imaging::PixelStore>(),
                                                {{0, 0}, {0, 0}});
  auto gone = std::make_shared<ScriptedVisionBackend>();
  gone->setError(ScriptedVisionBackend::Request::text, "engine gone");
  // The fixture's scripted backend returns two lines, while blank has no text scripted.
  scripted->setText({{{}, 0.9, "B LINE"}, {{}, 0.8, "A LINE"}});
  auto blank = std::make_shared<ScriptedVisionBackend>();
  struct Case {
    std::shared_ptr<ScriptedVisionBackend> vision;
    platform::imaging::FilterImage documentImage;
    std::vector<std::string> texts;
    std::vector<std::string> lines;
    int requests;
  };
  // Each case gives the backend, the document image, the expected texts, log lines and text
  // requests; the pixel-less image is rejected before any request (0), and request errors and
  // thrown exceptions are logged with different prefixes.
  const Case cases[] = {
      {scripted, page, {"B LINE", "A LINE"}, {}, 1},
      {blank, page, {}, {}, 1},
      {scripted, noPixels, {}, {"Error: Could not create CGImage from CIImage."}, 0},
      {gone, page, {}, {"Error during OCR request: engine gone"}, 1},
      {std::make_shared<BrokenRecogniser>(), page, {}, {"Error performing OCR request: out of engines"}, 1},
  };
  for (const auto& c : cases) {
    clearLog();
    platform::Services::current().setVision(c.vision);
    // requestCount is cumulative per backend and scripted serves two cases, so the difference from
    // before counts only this call.
    const int before = c.vision->requestCount(ScriptedVisionBackend::Request::text);
    EXPECT_EQ(DocumentReader(picture, Orientation::up).extractText(c.documentImage), c.texts);
    EXPECT_EQ(logged(kSource), c.lines);
    EXPECT_EQ(c.vision->requestCount(ScriptedVisionBackend::Request::text) - before, c.requests);
  }
}

// A document found as a single point cuts out no pixels: nothing to render,
// one error line, no lines read, nothing thrown.
TEST_F(DocumentReaderTest, DocumentWithoutPixelsIsNotRendered) {
  useScripted();
  platform::vision::RectangleObservation point;
  // A zero-size box with all four corners at (0.5, 0.5).
  point.boundingBox = {{0.5, 0.5}, {0, 0}};
  point.topLeft = point.topRight = point.bottomRight = point.bottomLeft = {0.5, 0.5};
  scripted->setDocuments({point});
  scripted->setText({{{{0, 0}, {1, 0.1}}, 0.9, "NEVER READ"}});
  std::optional<ReadDocument> read;
  EXPECT_NO_THROW(read = DocumentReader(test::solidPicture({200, 120}, {20, 120, 220, 255}), Orientation::up).ocrDocument());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->extractedText.empty());
  EXPECT_FALSE(read->averageConfidence);
  // Exactly one line, without the "Error: " prefix that extractText uses for the same failure.
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Could not create CGImage from CIImage."});
  EXPECT_EQ(scripted->requestCount(ScriptedVisionBackend::Request::text), 0);
}

TEST_F(DocumentReaderTest, OrientationDoesNotChangeTheReading) {
  platform::Services::current().setVision(std::make_shared<platform::vision::OpenCVVisionBackend>());
  const auto frame = idFrontFrame(5);
  const auto up = DocumentReader(test::pictureOf(frame.image), Orientation::up).ocrDocument();
  const auto down = DocumentReader(test::pictureOf(frame.image), Orientation::down).ocrDocument();
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->extractedText, down->extractedText);
}

// Light print on a page (grey 150 on 215, as a thin stroke comes out at
// 720p) goes to black on white; fixed settings (brightness 0.2, contrast 2,
// +0.5 EV) washed it out to white. A page of one level stays grey.
TEST_F(DocumentReaderTest, PreparationStretchesThePageToBlackInkOnWhitePaper) {
  // A 40x40 page near BGR (210, 215, 220) with a 30x2 stroke in rows 4 and 5 near (145, 150, 155).
  cv::Mat page(40, 40, CV_8UC4, cv::Scalar(210, 215, 220, 255));
  page(cv::Rect(4, 4, 30, 2)).setTo(cv::Scalar(145, 150, 155, 255));
  const auto prepared = DocumentReader::prepareImageForOCR(platform::imaging::makeFilterImage(page, {{0, 0}, {40, 40}}));
  const cv::Mat& pixels = platform::imaging::matOf(prepared);
  // (row 5, column 10) lies in the stroke and (20, 20) on bare paper.
  const cv::Vec4b ink = pixels.at<cv::Vec4b>(5, 10), paper = pixels.at<cv::Vec4b>(20, 20);
  EXPECT_EQ(ink[0], ink[1]);
  EXPECT_EQ(ink[1], ink[2]);
  EXPECT_LE(ink[0], 5);
  EXPECT_GE(paper[0], 250);

  // A page of one colour has nothing to stretch, so it only becomes grey.
  const auto input = platform::imaging::FilterImage::from(*test::solidPicture({4, 4}, {40, 80, 160, 255}).bitmap());
  const cv::Vec4b p = platform::imaging::matOf(DocumentReader::prepareImageForOCR(input)).at<cv::Vec4b>(1, 1);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  // Grey is the luma weighting read in B, G, R order: 0.114*40 + 0.587*80 + 0.299*160 = 99.36,
  // within 1.
  EXPECT_NEAR(p[0], 0.114 * 40 + 0.587 * 80 + 0.299 * 160, 1.0);
}

TEST(CaptureSubjectsTest, ValuesGoToTheSubscribersPresent) {
  // Each call returns the same subject object.
  auto& subject = objectObservationsSubject();
  EXPECT_EQ(&subject, &objectObservationsSubject());
  // Sent before anyone subscribes; the counts checked below start at 2, so this value reaches no
  // later subscriber.
  subject.send({DetectedObject{platform::vision::FaceObservation{}, "Face"}});  // nobody listens: lost
  std::vector<size_t> first, second;
  auto a = subject.subscribe([&](const std::vector<DetectedObject>& objects) { first.push_back(objects.size()); });
  auto b = subject.subscribe([&](const std::vector<DetectedObject>& objects) { second.push_back(objects.size()); });
  subject.send({DetectedObject{platform::vision::FaceObservation{}, "Face"}, DetectedObject{platform::vision::BarcodeObservation{}, "Barcode"}});
  // An empty list is still delivered to each subscriber, recorded as 0.
  subject.send({});
  EXPECT_EQ(first, (std::vector<size_t>{2, 0}));
  EXPECT_EQ(second, first);
  int resets = 0;
  // The reset subject carries std::monostate, a signal with no data.
  auto c = resetCaptureSessionSubject().subscribe([&](const std::monostate&) { ++resets; });
  resetCaptureSessionSubject().send({});
  EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace Quellora
