/*
 * Checks ImageAnalyzer against a scripted vision backend, and once against the OpenCV backend on
 * composed ID-card frames. Each test sets the scripted backend's faces, documents, barcodes or
 * per-request errors before calling analyze. analyze takes a picture, an orientation and an
 * optional kind list: no list runs all three kinds, and an empty list runs none. Results come back
 * as faces, then documents, then barcodes, each kind cut by a strict confidence floor.
 * lastAnalyzedObjects keeps the latest result that reached the backend. The backend's request
 * counters show which detections ran, and the logged lines show what analyze wrote under the
 * ImageAnalyzer source.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "capture/ImageAnalyzer.h"
#include "platform/Services.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/CurrentVision.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "tests/capture/LoggedLines.h"

using namespace Quellora;
using namespace Quellora::platform;
using Request = vision::ScriptedVisionBackend::Request;
using imaging::Image;
using imaging::Orientation;

namespace {
// The full kind list, passed explicitly where a test must tell it apart from std::nullopt, which
// also means every kind.
const std::vector<DetectionType> all{DetectionType::face, DetectionType::document, DetectionType::barcode};

// Builds a solid three-channel bitmap. Its pixels only matter to the preparation step, since the
// scripted backend returns whatever observations the test set.
Image grey(int width = 32, int height = 24) {
  return Image(imaging::makeBitmap(cv::Mat(height, width, CV_8UC3, cv::Scalar(90, 120, 200))));
}

// Only the confidence varies between calls. The fixed box just has to be a valid normalised
// rectangle.
vision::FaceObservation face(double confidence) { return {{{0.1, 0.1}, {0.2, 0.2}}, confidence}; }
vision::RectangleObservation document(double confidence) {
  vision::RectangleObservation o;
  o.boundingBox = {{0.2, 0.2}, {0.6, 0.4}};
  o.confidence = confidence;
  return o;
}
vision::BarcodeObservation barcode(double confidence) {
  vision::BarcodeObservation o;
  o.boundingBox = {{0.3, 0.3}, {0.4, 0.1}};
  o.confidence = confidence;
  o.payloadStringValue = "@ANSI";
  return o;
}

// to_string gives six decimals and substr keeps five characters. So 0.5001 becomes "0.500100" and
// then "0.500", which is why the floor test expects "Face:0.500" for the one face that is kept.
std::vector<std::string> labels(const std::vector<DetectedObject>& objects) {
  std::vector<std::string> out;
  for (const auto& o : objects) out.push_back(o.type + ":" + std::to_string(o.confidence()).substr(0, 5));
  return out;
}

// Each test gets a fresh backend and an analyzer bound to it, so scripted results and request
// counts never leak between tests. LoggedTest supplies logged and lines.
class ImageAnalyzerTest : public ::testing::Test, public test::LoggedTest {
 protected:
  std::shared_ptr<vision::ScriptedVisionBackend> vision = std::make_shared<vision::ScriptedVisionBackend>();
  ImageAnalyzer analyzer{vision};
};
}  // namespace

TEST_F(ImageAnalyzerTest, FloorsAreStrictPerKindAndOrderIsFaceDocumentBarcode) {
  vision->setFaces({face(0.5), face(0.5001)});
  vision->setDocuments({document(0.1), document(0.1001)});
  vision->setBarcodes({barcode(0.3), barcode(0.3001), barcode(0.9)});
  const auto found = analyzer.analyze(grey(), Orientation::up, std::nullopt);
  EXPECT_EQ(labels(found), (std::vector<std::string>{"Face:0.500", "Document:0.100", "Barcode:0.300", "Barcode:0.900"}));
  EXPECT_EQ(labels(analyzer.lastAnalyzedObjects()), labels(found));
}

// Faces are scripted but not requested, so none come back. The duplicated document kind still
// sends one documents request, not two.
TEST_F(ImageAnalyzerTest, RunsOnlyTheRequestedKindsOnceEach) {
  vision->setFaces({face(0.9)});
  vision->setDocuments({document(0.9)});
  const auto found = analyzer.analyze(grey(), Orientation::up,
                                      std::vector<DetectionType>{DetectionType::document, DetectionType::document});
  EXPECT_EQ(labels(found), (std::vector<std::string>{"Document:0.900"}));
  EXPECT_EQ(vision->requestCount(Request::faces), 0);
  EXPECT_EQ(vision->requestCount(Request::documents), 1);
  EXPECT_EQ(vision->requestCount(Request::barcodes), 0);
}

// The first call stores one face. The empty list then returns nothing, logs a debug line, and
// leaves that stored face in place.
TEST_F(ImageAnalyzerTest, EmptyKindListGivesNothingAndKeepsTheLastAnalysis) {
  vision->setFaces({face(0.9)});
  analyzer.analyze(grey(), Orientation::up, all);
  EXPECT_TRUE(analyzer.analyze(grey(), Orientation::up, std::vector<DetectionType>{}).empty());
  EXPECT_EQ(analyzer.lastAnalyzedObjects().size(), 1u);
  EXPECT_TRUE(logged("ImageAnalyzer", "DEBUG No detection types specified."));
}

// Image() has no pixels, so preparation fails before the backend is asked. That is why the faces
// request count stays at 1 from the first call.
TEST_F(ImageAnalyzerTest, PictureThatCannotBePreparedGivesAnEmptyListNotTheLastOne) {
  vision->setFaces({face(0.9)});
  ASSERT_EQ(analyzer.analyze(grey(), Orientation::up, std::nullopt).size(), 1u);
  // The earlier detections are not handed out again for a picture without pixels.
  EXPECT_TRUE(analyzer.analyze(Image(), Orientation::up, std::nullopt).empty());
  // The stored result is not cleared by the failed call, although that call returns empty.
  EXPECT_EQ(analyzer.lastAnalyzedObjects().size(), 1u);
  EXPECT_EQ(vision->requestCount(Request::faces), 1);
  EXPECT_EQ(lines("ImageAnalyzer"), (std::vector<std::string>{"WARN Failed to create CIImage from UIImage",
                                                              "WARN Failed to prepare image for processing."}));
}

// Clearing faces and adding a document shows that each analysis replaces the stored list instead
// of adding to it.
TEST_F(ImageAnalyzerTest, SecondAnalysisReturnsOnlyItsOwnDetections) {
  vision->setFaces({face(0.9)});
  analyzer.analyze(grey(), Orientation::up, std::nullopt);
  vision->setFaces({});
  vision->setDocuments({document(0.4)});
  EXPECT_EQ(labels(analyzer.analyze(grey(), Orientation::up, std::nullopt)), (std::vector<std::string>{"Document:0.400"}));
  EXPECT_EQ(labels(analyzer.lastAnalyzedObjects()), (std::vector<std::string>{"Document:0.400"}));
}

// The faces request fails with "no model". The document still comes back, and the error is logged
// with the request's name and message.
TEST_F(ImageAnalyzerTest, RequestErrorIsLoggedAndTheOtherRequestsStillCount) {
  vision->setError(Request::faces, "no model");
  vision->setDocuments({document(0.5)});
  EXPECT_EQ(labels(analyzer.analyze(grey(), Orientation::up, std::nullopt)), (std::vector<std::string>{"Document:0.500"}));
  EXPECT_TRUE(logged("ImageAnalyzer", "ERROR FaceDetection error: no model."));
}

// Pure blue (255, 0, 0 in BGR) must come back with three equal channels, so preparation turns the
// picture grey. Both bitmap and filter-image sources can be prepared.
TEST_F(ImageAnalyzerTest, GreyCopyFromBitmapOrFilterImageAndZeroSizeDoesNotCrash) {
  cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(255, 0, 0));
  const auto fromBitmap = analyzer.prepareImageForProcessing(Image(imaging::makeBitmap(colour)));
  ASSERT_TRUE(fromBitmap);
  const cv::Vec4b px = imaging::matOf(*fromBitmap).at<cv::Vec4b>(0, 0);
  EXPECT_EQ(px[0], px[1]);
  EXPECT_EQ(px[1], px[2]);
  EXPECT_TRUE(analyzer.prepareImageForProcessing(Image(imaging::makeFilterImage(colour, {{0, 0}, {2, 2}}))));
  // A zero-size bitmap only has to get through analyze without crashing. Its result is not
  // checked.
  analyzer.analyze(Image(imaging::makeBitmap(cv::Mat(0, 0, CV_8UC4))), Orientation::up, std::nullopt);
}

// An analyzer built with no backend takes the one installed in Services, so a face scripted after
// installation is still found.
TEST_F(ImageAnalyzerTest, DefaultAnalyzerUsesTheInstalledVision) {
  Services::current().setVision(vision);
  vision->setFaces({face(0.8)});
  ImageAnalyzer fromServices;
  EXPECT_EQ(fromServices.analyze(grey(), Orientation::up, std::nullopt).size(), 1u);
  EXPECT_EQ(vision::currentVision(), vision);
  // Uninstalling the backend keeps later tests from reaching this fixture's backend through
  // Services.
  Services::current().setVision(nullptr);
}

// Runs real detection on generated frames. The front frame must give exactly one face and one
// document.
TEST(ImageAnalyzerRealTest, FindsTheFaceAndCardOnAFrontFrameAndTheCodeOnABackFrame) {
  using namespace Quellora::testing::fixtures;
  ImageAnalyzer analyzer(std::make_shared<vision::OpenCVVisionBackend>());
  const auto front = Frames::compose(Documents::idFront(), {});
  const auto found = analyzer.analyze(Image(imaging::makeBitmap(front.image)), Orientation::up, std::nullopt);
  // Each bool comparison adds 0 or 1 to its counter.
  int faces = 0, documents = 0;
  for (const auto& o : found) {
    faces += o.type == "Face";
    documents += o.type == "Document";
  }
  EXPECT_EQ(faces, 1);
  EXPECT_EQ(documents, 1);

  // The barcode request alone must find one code whose payload string matches this input byte for
  // byte.
  const std::string payload = "@\n\x1e\rANSI 636000100001DL00310024DLDAQD1234\nDCSDOE\r";
  const auto back = Frames::compose(Documents::idBack(payload), {});
  const auto codes = analyzer.analyze(Image(imaging::makeBitmap(back.image)), Orientation::up,
                                      std::vector<DetectionType>{DetectionType::barcode});
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(std::get<vision::BarcodeObservation>(codes[0].observation).payloadStringValue, payload);
}
