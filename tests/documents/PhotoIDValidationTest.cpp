/*
 * Drives PhotoID::frontValidate and backValidate against real composed card pictures, so
 * brightness and sharpness are actually measured, while a scripted vision backend supplies faces,
 * document rectangles, text and barcodes. SetUp scripts a passing card, and each boundary case
 * changes one detection and checks the answer string, the side's valid flag and, for the front,
 * the stored reading. Other tests cover what the log may contain, when barcode requests repeat or
 * are skipped, and pictures rejected before any detection.
 */
#include <gtest/gtest.h>

#include <functional>

#include <opencv2/imgproc.hpp>

#include "AAMVASamples.h"
#include "PassportLog.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace Quellora {
namespace {

using namespace aamvasamples;
using platform::imaging::Image;
using platform::imaging::Orientation;
namespace fixtures = testing::fixtures;
namespace vision = platform::vision;
using Request = vision::ScriptedVisionBackend::Request;

// Picks how frameOf spoils the picture: no change, low exposure or a strong blur.
enum class Look { plain, dark, shaken };

// A phone exposes the white card at about 85 %, a dark room at 15 %; a shaken
// phone blurs the frame far more than the focus does.
Image frameOf(const fixtures::Document& document, Look look = Look::plain) {
  fixtures::FrameOptions options;
  options.widthShare = 0.6;
  options.exposure = look == Look::dark ? 0.15 : 0.85;
  cv::Mat frame = fixtures::Frames::compose(document, options).image;
  if (look == Look::shaken) cv::GaussianBlur(frame, frame, cv::Size(), 6.0);
  return Image(platform::imaging::makeBitmap(frame));
}

// Built once on first call and then reused by every test that asks for it.
const Image& frontFrame() {
  static const Image frame = frameOf(fixtures::Documents::idFront());
  return frame;
}

const Image& backFrame() {
  static const Image frame = frameOf(fixtures::Documents::idBack(kEveryElement));
  return frame;
}

// Orientation defaults to up; passing nullopt for image or orientation builds the incomplete scans
// the rejection tests need.
std::shared_ptr<ScannedImage> scanOf(std::optional<Image> image, std::optional<Orientation> orientation = Orientation::up) {
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(std::move(image));
  scan->setExitOrientation(orientation);
  return scan;
}

vision::FaceObservation face(double x) { return {{{x, 0.4}, {0.08, 0.12}}, 0.9}; }

// Boxes use a bottom-left origin with y growing upward, so the top corners sit at y + height;
// card(0.2, 0.2, 0.6, 0.6) spans 0.2 to 0.8 on both axes and covers 0.36 of the frame.
vision::RectangleObservation card(double x, double y, double width, double height) {
  vision::RectangleObservation o;
  o.boundingBox = {{x, y}, {width, height}};
  o.confidence = 0.9;
  o.topLeft = {x, y + height};
  o.topRight = {x + width, y + height};
  o.bottomRight = {x + width, y};
  o.bottomLeft = {x, y};
  return o;
}

// A nullopt payload stands for a barcode found but with no readable text.
vision::BarcodeObservation barcode(std::optional<std::string> payload) {
  vision::BarcodeObservation o;
  o.boundingBox = {{0.3, 0.3}, {0.4, 0.2}};
  o.confidence = 1.0;
  o.payloadStringValue = std::move(payload);
  return o;
}

std::vector<vision::TextObservation> linesOf(const std::vector<std::string>& lines, double confidence) {
  std::vector<vision::TextObservation> observations;
  for (const auto& line : lines) observations.push_back({{{0.1, 0.1}, {0.8, 0.05}}, confidence, line});
  return observations;
}

// Remembers the orientation of the pictures it is asked for documents in.
class RecordingVision : public vision::ScriptedVisionBackend {
 public:
  std::vector<vision::RectangleObservation> detectDocuments(const platform::imaging::Image& picture) override {
    orientations.push_back(picture.orientation());
    return ScriptedVisionBackend::detectDocuments(picture);
  }
  std::vector<Orientation> orientations;
};

// Five lines of 10, 14, 13, 3 and 4 characters, 44 in all, which the front log totals must report.
const std::vector<std::string> kFrontLines = {"NEW UTOPIA", "DRIVER LICENSE", "DL D1234-5678", "DOE", "JANE"};

// Real pictures (lighting and quality are measured), scripted detections and text.
class PhotoIDValidationTest : public ::testing::Test {
 protected:
  // Installs the backend both as the global vision service and inside the record's analyzer; the
  // loop tests call SetUp again per case to restore this passing script and fresh scans.
  void SetUp() override {
    platform::Services::current().setVision(vision);
    vision->setFaces({face(0.25)});
    vision->setDocuments({card(0.2, 0.2, 0.6, 0.6)});
    vision->setText(linesOf(kFrontLines, 0.95));
    vision->setBarcodes({barcode(kEveryElement)});
    id.setImageAnalyzer(std::make_shared<ImageAnalyzer>(vision));
    id.setFrontScan(scanOf(frontFrame()));
    id.setBackScan(scanOf(backFrame()));
  }
  // Clears the global service so later tests do not reach this fixture's backend.
  void TearDown() override { platform::Services::current().setVision(nullptr); }

  testing::PassportLog log;
  std::shared_ptr<RecordingVision> vision = std::make_shared<RecordingVision>();
  PhotoID id;
};

// One boundary case: a label for failure messages, a change applied to the default script and the
// exact answer expected.
struct Case {
  std::string name;
  std::function<void(vision::ScriptedVisionBackend&)> script;
  std::string answer;
};

// Shared by both sides: the document, its coverage and its framing.
const std::vector<Case> kDocumentCases = {
    {"no document", [](auto& v) { v.setDocuments({}); }, "No document detected"},
    {"coverage 0.3", [](auto& v) { v.setDocuments({card(0.25, 0.2, 0.5, 0.6)}); }, "Valid"},
    {"coverage 0.2999", [](auto& v) { v.setDocuments({card(0.25, 0.2, 0.5, 0.5998)}); }, "Please move closer to ID"},
    {"edges at 0.02 and 0.98", [](auto& v) { v.setDocuments({card(0.02, 0.48, 0.96, 0.5)}); }, "Valid"},
    {"left edge 0.0199", [](auto& v) { v.setDocuments({card(0.0199, 0.2, 0.6, 0.6)}); },
     "Part of ID is outside camera view"},
    {"top edge 0.981", [](auto& v) { v.setDocuments({card(0.2, 0.381, 0.6, 0.6)}); },
     "Part of ID is outside camera view"},
    {"bottom edge 0.0199", [](auto& v) { v.setDocuments({card(0.2, 0.0199, 0.6, 0.6)}); },
     "Part of ID is outside camera view"},
    {"small box at the edge beside a large one",
     [](auto& v) { v.setDocuments({card(0.0, 0.0, 0.1, 0.1), card(0.2, 0.2, 0.6, 0.6)}); }, "Valid"},
};

TEST_F(PhotoIDValidationTest, FrontAnswersAtEachBoundary) {
  std::vector<Case> cases = kDocumentCases;
  // Two faces pass but three fail; OCR confidence passes at 0.9 and fails at 0.8999; no text at
  // all still passes.
  const std::vector<Case> front = {
      {"no face", [](auto& v) { v.setFaces({}); }, "No photo found on ID"},
      {"two faces", [](auto& v) { v.setFaces({face(0.2), face(0.6)}); }, "Valid"},
      {"three faces", [](auto& v) { v.setFaces({face(0.2), face(0.4), face(0.6)}); }, "Too many faces detected"},
      {"confidence 0.9", [](auto& v) { v.setText(linesOf(kFrontLines, 0.9)); }, "Valid"},
      {"confidence 0.8999", [](auto& v) { v.setText(linesOf(kFrontLines, 0.8999)); }, "Low OCR confidence"},
      {"no text", [](auto& v) { v.setText({}); }, "Valid"},
  };
  cases.insert(cases.end(), front.begin(), front.end());
  for (const Case& c : cases) {
    SetUp();
    c.script(*vision);
    EXPECT_EQ(id.frontValidate(), c.answer) << c.name;
    EXPECT_EQ(id.frontValid(), c.answer == "Valid") << c.name;
    EXPECT_EQ(id.readDocument().has_value(), c.answer == "Valid") << c.name;
    // Reset clears the valid flag and reading so the next case is judged from scratch; it also
    // replaces the analyzer, which SetUp then swaps for one on the scripted backend.
    id.reset();
  }
}

TEST_F(PhotoIDValidationTest, FrontKeepsItsReadingAndLogsNoText) {
  EXPECT_EQ(id.frontValidate(), "Valid");
  ASSERT_TRUE(id.readDocument());
  EXPECT_EQ(id.readDocument()->extractedText, kFrontLines);
  EXPECT_TRUE(log.contains("FRONT ID OCR RESULTS: 5 lines"));
  EXPECT_TRUE(log.contains("Total characters: 44"));
  // Coverage 0.36 is the default 0.6 x 0.6 card.
  EXPECT_TRUE(log.contains("ID coverage: 0.36, min required: 0.3"));
  EXPECT_TRUE(log.contains("Face count = 1, Document count = 1"));
  // Only counts are logged; the licence number and name read from the card must never appear.
  EXPECT_FALSE(log.mentions("D1234"));
  EXPECT_FALSE(log.mentions("DOE"));

  // A later failure keeps the reading and the flag.
  vision->setText(linesOf({"OTHER"}, 0.5));
  // A failed later attempt returns its answer but does not clear the earlier valid flag or replace
  // the stored reading.
  EXPECT_EQ(id.frontValidate(), "Low OCR confidence");
  EXPECT_TRUE(id.frontValid());
  EXPECT_EQ(id.readDocument()->extractedText, kFrontLines);
}

TEST_F(PhotoIDValidationTest, MetadataFaceStandsForOneFace) {
  id.setMetadataFaceDetected(true);
  vision->setFaces({face(0.2), face(0.4), face(0.6)});
  EXPECT_EQ(id.frontValidate(), "Valid");
  // With the metadata flag set no face request is made, so neither three faces nor none can fail
  // the front.
  EXPECT_EQ(vision->requestCount(Request::faces), 0);
  vision->setFaces({});
  EXPECT_EQ(id.frontValidate(), "Valid");
}

TEST_F(PhotoIDValidationTest, PicturesThatCannotBeJudged) {
  using Validator = std::string (PhotoID::*)();
  for (const Validator side : {&PhotoID::frontValidate, &PhotoID::backValidate}) {
    // Snapshot, because the loop runs both sides against the same backend counter.
    const int analysed = vision->requestCount(Request::documents);
    PhotoID bare;
    bare.setImageAnalyzer(std::make_shared<ImageAnalyzer>(vision));
    EXPECT_EQ((bare.*side)(), "Invalid image captured");
    bare.setFrontScan(scanOf(std::nullopt));
    bare.setBackScan(scanOf(std::nullopt));
    EXPECT_EQ((bare.*side)(), "Invalid image captured");
    bare.setFrontScan(scanOf(Image()));
    bare.setBackScan(scanOf(Image()));
    EXPECT_EQ((bare.*side)(), "Invalid image captured");
    // No document request was made, so these pictures are rejected before any detection.
    EXPECT_EQ(vision->requestCount(Request::documents), analysed);

    bare.setFrontScan(scanOf(frameOf(fixtures::Documents::idFront(), Look::dark)));
    // Both scans are set because either side reads its own scan; the dark and blurred frames fail
    // on measured picture quality while the scripted detections still pass.
    bare.setBackScan(scanOf(frameOf(fixtures::Documents::idFront(), Look::dark)));
    EXPECT_EQ((bare.*side)(), "Image too dark");
    bare.setFrontScan(scanOf(frameOf(fixtures::Documents::idFront(), Look::shaken)));
    bare.setBackScan(scanOf(frameOf(fixtures::Documents::idBack(kEveryElement), Look::shaken)));
    EXPECT_EQ((bare.*side)(), "Please hold the phone steady");

    bare.setImageAnalyzer(nullptr);
    // Without an analyzer both sides answer this and log the message checked after the loop.
    EXPECT_EQ((bare.*side)(), "Failed to analyze image");
  }
  EXPECT_TRUE(log.contains("Image analyzer returned nil"));
}

TEST_F(PhotoIDValidationTest, ScanWithoutOrientationIsReadAsRight) {
  // The analysis comes first; the text reader then cuts the document out of
  // the stored pixels as they are.
  id.setFrontScan(scanOf(frontFrame(), std::nullopt));
  EXPECT_EQ(id.frontValidate(), "Valid");
  ASSERT_FALSE(vision->orientations.empty());
  // A scan without orientation is handed to document detection as right; only the first request is
  // checked on the front, while the back makes exactly one.
  EXPECT_EQ(vision->orientations.front(), Orientation::right);
  vision->orientations.clear();
  id.setBackScan(scanOf(backFrame(), std::nullopt));
  EXPECT_EQ(id.backValidate(), "Valid");
  EXPECT_EQ(vision->orientations, std::vector<Orientation>{Orientation::right});
}

TEST_F(PhotoIDValidationTest, BackAnswersAtEachBoundary) {
  std::vector<Case> cases = kDocumentCases;
  // Only the first barcode counts: one without text fails even with a readable one behind it, and
  // text with a last name but no licence number is found but not read.
  const std::vector<Case> back = {
      {"no barcode", [](auto& v) { v.setBarcodes({}); }, "Barcode not detected"},
      {"first barcode without text",
       [](auto& v) { v.setBarcodes({barcode(std::nullopt), barcode(kEveryElement)}); }, "Barcode not detected"},
      {"barcode without licence number", [](auto& v) { v.setBarcodes({barcode("DCSDOE")}); }, "Barcode not read"},
  };
  cases.insert(cases.end(), back.begin(), back.end());
  for (const Case& c : cases) {
    SetUp();
    c.script(*vision);
    EXPECT_EQ(id.backValidate(), c.answer) << c.name;
    EXPECT_EQ(id.backValid(), c.answer == "Valid") << c.name;
    id.reset();
  }
}

TEST_F(PhotoIDValidationTest, BackReadsTheBarcodeOnce) {
  EXPECT_EQ(id.backValidate(), "Valid");
  EXPECT_TRUE(id.backValid());
  EXPECT_EQ(id.driversLicenseNumber(), "D1234-5678");
  EXPECT_EQ(id.lastName(), "DOE");
  EXPECT_TRUE(log.contains("Found 1 barcodes using Vision framework"));
  EXPECT_TRUE(log.contains("Processed barcode data from Vision framework"));
  EXPECT_TRUE(log.contains("ID coverage: 0.36, minimum required: 0.3"));
  EXPECT_EQ(vision->requestCount(Request::barcodes), 1);

  EXPECT_EQ(id.backValidate(), "Valid");
  // The second call reuses the stored licence instead of asking vision for barcodes again.
  EXPECT_EQ(vision->requestCount(Request::barcodes), 1);
  EXPECT_TRUE(log.contains("Barcode already processed via metadata detection"));
}

TEST_F(PhotoIDValidationTest, BackAfterTheCameraReadTheBarcode) {
  id.processBarcodeData(kAnnexSample);
  vision->setBarcodes({});
  // A licence already parsed from camera metadata lets the back pass with no barcode request at
  // all.
  EXPECT_EQ(id.backValidate(), "Valid");
  EXPECT_EQ(vision->requestCount(Request::barcodes), 0);
  EXPECT_EQ(id.driversLicenseNumber(), "T64235789");
}

// Text without a licence number must not hold the capture: the next frames
// read the barcode again, and a good one ends it.
TEST_F(PhotoIDValidationTest, BarcodeWithoutNumberThenAGoodOne) {
  vision->setBarcodes({barcode("DCSDOE\nDACJANE")});
  EXPECT_EQ(id.backValidate(), "Barcode not read");
  // A licence without a number leaves barcodeProcessed false, so each attempt asks vision again,
  // two requests after two calls.
  EXPECT_FALSE(id.barcodeProcessed());
  EXPECT_EQ(id.backValidate(), "Barcode not read");
  EXPECT_EQ(vision->requestCount(Request::barcodes), 2);

  vision->setBarcodes({barcode(kEveryElement)});
  EXPECT_EQ(id.backValidate(), "Valid");
  EXPECT_EQ(id.driversLicenseNumber(), "D1234-5678");
  EXPECT_TRUE(id.barcodeProcessed());
}

}  // namespace
}  // namespace Quellora
