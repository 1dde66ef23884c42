/*
 * Runs OpenCVVisionBackend on composed frames. Faces are counted above a confidence floor, and
 * each document's four corners must lie within 6 pixels of the true ones. Barcode payloads must
 * read exactly, including in close-ups where the card fills the picture, and Latin-1 symbol bytes
 * come back as UTF-8. Other tests cover selfies and empty desks, boxes under a turned orientation,
 * MRZ and ID-front text, pictures showing nothing, and analyses inside a cancelled task.
 * Observation points are normalised with a lower-left origin, which framePoint converts to
 * top-left pixels. ScriptedVisionBackend is checked to answer with what it was given, or with a
 * set error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "tests/platform/vision/VisionFrames.h"

namespace Quellora::platform::vision {
namespace {

using imaging::Image;
using imaging::Orientation;
using test::pictureOf;
using test::VisionDocuments;
using testing::fixtures::Document;
using testing::fixtures::Frame;
using testing::fixtures::FrameOptions;
using testing::fixtures::Frames;

// Faces scoring below this confidence are not counted.
constexpr double kFaceFloor = 0.5;

// Flips y and scales to pixels, so (0.5, 0.25) in a 1280×720 frame gives (640, 540).
cv::Point2f framePoint(CGPoint p, cv::Size size) {
  return {float(p.x * size.width), float((1 - p.y) * size.height)};
}

// The largest distance from a true corner to the nearest found one.
double cornerError(const std::array<cv::Point2f, 4>& truth, const std::array<CGPoint, 4>& found, cv::Size size) {
  // Each true corner is matched to its nearest found corner on its own, so the order of the found
  // corners does not matter.
  double worst = 0;
  for (const auto& t : truth) {
    double nearest = 1e9;
    for (const auto& f : found) {
      const cv::Point2f p = framePoint(f, size);
      nearest = std::min(nearest, double(std::hypot(p.x - t.x, p.y - t.y)));
    }
    worst = std::max(worst, nearest);
  }
  return worst;
}

size_t facesOver(const std::vector<FaceObservation>& faces, double floor) {
  return size_t(std::count_if(faces.begin(), faces.end(), [&](const auto& f) { return f.confidence >= floor; }));
}

struct FrameCase {
  const char* name;
  // A function rather than a pointer to the document, so the shared statics are built when a test
  // runs, not when the suite is set up.
  const Document* (*document)();
  cv::Size size;
  double widthShare;
  int roll;
  // How many faces must reach kFaceFloor. The rolled cases and the ID back expect none.
  size_t faces;
};

std::string caseName(const ::testing::TestParamInfo<FrameCase>& param) { return param.param.name; }

const Document* front() { return &VisionDocuments::idFront(); }
const Document* back() { return &VisionDocuments::idBack(); }
const Document* page() { return &VisionDocuments::passportPage(); }

Frame frameOf(const FrameCase& c) {
  FrameOptions options;
  options.size = c.size;
  options.widthShare = c.widthShare;
  options.roll = c.roll;
  options.perspective = 0.05;
  // The seed is taken from width plus roll, so each case gets its own frame, the same on every
  // run.
  options.seed = uint64_t(c.size.width + c.roll);
  return Frames::compose(*c.document(), options);
}

class DocumentFrameTest : public ::testing::TestWithParam<FrameCase> {
 protected:
  OpenCVVisionBackend vision;
};

TEST_P(DocumentFrameTest, FacesAndCornersAreFound) {
  const Frame frame = frameOf(GetParam());
  const Image picture = pictureOf(frame.image);
  EXPECT_EQ(facesOver(vision.detectFaces(picture), kFaceFloor), GetParam().faces);
  const auto documents = vision.detectDocuments(picture);
  // Exactly one document must be found, and its corners are then checked against the frame's true
  // corners.
  ASSERT_EQ(documents.size(), 1u);
  const auto& d = documents[0];
  EXPECT_LE(cornerError(*frame.corners, {d.topLeft, d.topRight, d.bottomRight, d.bottomLeft}, frame.image.size()), 6);
  EXPECT_GT(d.confidence, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DocumentFrameTest,
    ::testing::Values(FrameCase{"IdFront720", front, {1280, 720}, 0.5, 0, 1},
                      FrameCase{"IdFront1080", front, {1920, 1080}, 0.45, 0, 1},
                      FrameCase{"IdFrontRolled180", front, {1280, 720}, 0.5, 180, 0},
                      FrameCase{"IdBack720", back, {1280, 720}, 0.55, 0, 0},
                      FrameCase{"IdBack1080", back, {1920, 1080}, 0.55, 0, 0},
                      FrameCase{"Passport720", page, {1280, 720}, 0.6, 0, 1},
                      FrameCase{"Passport1080", page, {1920, 1080}, 0.6, 0, 1},
                      FrameCase{"PassportRolled90", page, {1920, 1080}, 0.4, 90, 0}),
    caseName);

struct LookCase {
  const char* name;
  double coverage;  // share of the frame's area the card covers
  testing::fixtures::FrameLook look;
};

// The licence front in the looks a camera meets: small and large, blurred,
// dark, with glare, a dark card on a dark desk.
class FrameLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(FrameLookTest, TheDocumentAndItsFaceAreFound) {
  const Document& document = VisionDocuments::idFront();
  FrameOptions options;
  options.look = GetParam().look;
  options.perspective = 0.04;
  options.seed = 11;
  const double aspect = double(document.image.rows) / document.image.cols;
  // The card is w pixels wide and w×aspect tall, so covering a share c of 1280×720 needs w =
  // sqrt(c·1280·720/aspect). With an aspect of 0.5 and c = 0.3 that is about 743.6 px, a width
  // share near 0.58.
  options.widthShare = std::sqrt(GetParam().coverage * 1280 * 720 / aspect) / 1280;
  const Frame frame = Frames::compose(document, options);
  OpenCVVisionBackend vision;
  const Image picture = pictureOf(frame.image);
  const auto documents = vision.detectDocuments(picture);
  ASSERT_EQ(documents.size(), 1u);
  const auto& d = documents[0];
  EXPECT_LE(cornerError(*frame.corners, {d.topLeft, d.topRight, d.bottomRight, d.bottomLeft}, frame.image.size()), 6);
  // The face is checked only where the card covers at least 30% of the frame.
  if (GetParam().coverage >= 0.3) {
    EXPECT_EQ(facesOver(vision.detectFaces(picture), kFaceFloor), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameLookTest,
                         ::testing::Values(LookCase{"Coverage10", 0.10, testing::fixtures::FrameLook::plain},
                                           LookCase{"Coverage15", 0.15, testing::fixtures::FrameLook::plain},
                                           LookCase{"Coverage30", 0.30, testing::fixtures::FrameLook::plain},
                                           LookCase{"Coverage50", 0.50, testing::fixtures::FrameLook::plain},
                                           LookCase{"Blurred", 0.30, testing::fixtures::FrameLook::blurred},
                                           LookCase{"Dark", 0.30, testing::fixtures::FrameLook::dark},
                                           LookCase{"Glare", 0.30, testing::fixtures::FrameLook::glare},
                                           LookCase{"DarkCardOnDarkDesk", 0.30,
                                                    testing::fixtures::FrameLook::darkCardOnDarkDesk}),
                         [](const auto& param) { return std::string(param.param.name); });

class BarcodeFrameTest : public ::testing::TestWithParam<FrameCase> {
 protected:
  OpenCVVisionBackend vision;
};

TEST_P(BarcodeFrameTest, PayloadIsReadExactly) {
  const Frame frame = frameOf(GetParam());
  const auto barcodes = vision.detectBarcodes(pictureOf(frame.image));
  ASSERT_EQ(barcodes.size(), 1u);
  EXPECT_EQ(barcodes[0].payloadStringValue, VisionDocuments::licencePayload());
  // A decoded barcode reports a confidence of exactly 1.0.
  EXPECT_EQ(barcodes[0].confidence, 1.0);
  // The box lies on the symbol.
  const cv::Point2f centre = framePoint({barcodes[0].boundingBox.origin.x + barcodes[0].boundingBox.size.width / 2,
                                         barcodes[0].boundingBox.origin.y + barcodes[0].boundingBox.size.height / 2},
                                        frame.image.size());
  EXPECT_TRUE(frame.barcode->contains(centre));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BarcodeFrameTest,
                         ::testing::Values(FrameCase{"Large720", back, {1280, 720}, 0.6, 0, 0},
                                           FrameCase{"Large720Rolled90", back, {1280, 720}, 0.52, 90, 0},
                                           FrameCase{"Large720Rolled180", back, {1280, 720}, 0.6, 180, 0},
                                           FrameCase{"Small720", back, {1280, 720}, 0.45, 0, 0},
                                           FrameCase{"Small720Rolled90", back, {1280, 720}, 0.45, 90, 0},
                                           FrameCase{"Small720Rolled180", back, {1280, 720}, 0.45, 180, 0},
                                           FrameCase{"Large1080", back, {1920, 1080}, 0.6, 0, 0},
                                           FrameCase{"Large1080Rolled90", back, {1920, 1080}, 0.4, 90, 0},
                                           FrameCase{"Large1080Rolled180", back, {1920, 1080}, 0.6, 180, 0},
                                           FrameCase{"Small1080", back, {1920, 1080}, 0.35, 0, 0},
                                           FrameCase{"Small1080Rolled90", back, {1920, 1080}, 0.3, 90, 0},
                                           FrameCase{"Small1080Rolled180", back, {1920, 1080}, 0.35, 180, 0},
                                           // A phone's photo: looked for in a 1080p frame's pixels.
                                           FrameCase{"Small12Mpx", back, {4032, 3024}, 0.3, 0, 0},
                                           FrameCase{"Small12MpxRolled90", back, {4032, 3024}, 0.25, 90, 0}),
                         caseName);

struct CloseUpCase {
  const char* name;
  double widthShare;
  int roll;
  cv::Size size;
};

// The card filling the picture: a document quad found inside the symbol cuts
// its start and stop patterns off, so the warp alone reads nothing.
class BarcodeCloseUpTest : public ::testing::TestWithParam<CloseUpCase> {
 protected:
  OpenCVVisionBackend vision;
};

TEST_P(BarcodeCloseUpTest, PayloadIsReadWithCornersOnTheSymbol) {
  // Builds a close-up of the ID back at the given width share, roll and frame size.
  const Frame frame = Frames::closeUp(*back(), GetParam().widthShare, GetParam().roll, GetParam().size);
  const auto barcodes = vision.detectBarcodes(pictureOf(frame.image));
  ASSERT_EQ(barcodes.size(), 1u);
  EXPECT_EQ(barcodes[0].payloadStringValue, VisionDocuments::licencePayload());
  const cv::Rect2f symbol = *frame.barcode;
  // Corners may fall up to 12 pixels outside the symbol on any side.
  const cv::Rect2f near(symbol.x - 12, symbol.y - 12, symbol.width + 24, symbol.height + 24);
  for (const CGPoint corner : {barcodes[0].topLeft, barcodes[0].topRight, barcodes[0].bottomRight, barcodes[0].bottomLeft}) {
    EXPECT_TRUE(near.contains(framePoint(corner, frame.image.size()))) << corner.x << ", " << corner.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BarcodeCloseUpTest,
                         ::testing::Values(CloseUpCase{"Width75", 0.75, 0, {1280, 720}},
                                           CloseUpCase{"Width90", 0.9, 0, {1280, 720}},
                                           CloseUpCase{"Width100", 1.0, 0, {1280, 720}},
                                           CloseUpCase{"Width75Rolled90", 0.75, 90, {1280, 720}},
                                           CloseUpCase{"Width100Rolled90", 1.0, 90, {1280, 720}},
                                           CloseUpCase{"Width75Rolled180", 0.75, 180, {1280, 720}},
                                           CloseUpCase{"Width100Rolled180", 1.0, 180, {1280, 720}},
                                           CloseUpCase{"Width100At1080", 1.0, 0, {1920, 1080}},
                                           CloseUpCase{"Width90At1080Rolled90", 0.9, 90, {1920, 1080}},
                                           CloseUpCase{"Width100At12Mpx", 1.0, 0, {4032, 3024}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(VisionTest, BarcodeTextIsUtf8) {
  // No ECI: the symbol's bytes are Latin-1 ("\xDC" is U+00DC).
  const std::string latin1 = "@\n\x1e\rANSI 636000100001DL00310175DLDAQD1234\nDCSM\xDCLLER\nDACJ\xD6RG\n";
  const Frame frame = Frames::closeUp(testing::fixtures::Documents::idBack(latin1), 0.6, 0);
  OpenCVVisionBackend vision;
  const auto barcodes = vision.detectBarcodes(pictureOf(frame.image));
  ASSERT_EQ(barcodes.size(), 1u);
  // Bytes above 0x7F become two-byte UTF-8 sequences, such as \xD6 becoming \xC3\x96, and every
  // other byte stays the same.
  EXPECT_EQ(barcodes[0].payloadStringValue,
            "@\n\x1e\rANSI 636000100001DL00310175DLDAQD1234\nDCSM\xC3\x9CLLER\nDACJ\xC3\x96RG\n");
}

TEST(VisionTest, SelfieAndEmptyDesk) {
  OpenCVVisionBackend vision;
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    const Frame selfie = Frames::selfie(size);
    const auto faces = vision.detectFaces(pictureOf(selfie.image));
    ASSERT_EQ(facesOver(faces, kFaceFloor), 1u);
    const auto& box = faces[0].boundingBox;
    const cv::Point2f centre = framePoint({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2}, size);
    // The found face's centre must lie inside the face rectangle drawn into the selfie.
    EXPECT_TRUE(selfie.faces[0].contains(centre));
    // A face alone gives no document.
    EXPECT_TRUE(vision.detectDocuments(pictureOf(selfie.image)).empty());

    const Frame desk = Frames::emptyDesk(size);
    // The empty desk must give no face, no document and no barcode.
    EXPECT_EQ(facesOver(vision.detectFaces(pictureOf(desk.image)), kFaceFloor), 0u);
    EXPECT_TRUE(vision.detectDocuments(pictureOf(desk.image)).empty());
    EXPECT_TRUE(vision.detectBarcodes(pictureOf(desk.image)).empty());
  }
}

TEST(VisionTest, BoxesFollowThePicturesOrientation) {
  OpenCVVisionBackend vision;
  const Frame selfie = Frames::selfie({1280, 720});
  const auto up = vision.detectFaces(pictureOf(selfie.image));
  // The same pixels, marked as turned right.
  const auto right = vision.detectFaces(pictureOf(selfie.image, Orientation::right));
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // Turned right: x = top-left-origin y (= 1 - lower-left y - height), y = x.
  const CGRect& u = up[0].boundingBox;
  const CGRect& r = right[0].boundingBox;
  EXPECT_NEAR(r.origin.x, u.origin.y, 1e-9);
  EXPECT_NEAR(r.size.width, u.size.height, 1e-9);
  // For example, an up box at x 0.2 with width 0.1 gives a right box at y 1 − 0.2 − 0.1 = 0.7.
  EXPECT_NEAR(r.origin.y, 1 - u.origin.x - u.size.width, 1e-9);
}

// At most one O/0 swap and nothing else wrong.
bool readsAsLine(const std::string& read, const std::string& expected) {
  std::string compact;
  for (char c : read) {
    if (c != ' ') compact += c;
  }
  // After spaces are dropped the lengths must match, so any dropped or extra character fails the
  // line.
  if (compact.size() != expected.size()) return false;
  int swaps = 0;
  for (size_t i = 0; i < compact.size(); ++i) {
    if (compact[i] == expected[i]) continue;
    const bool swap = (compact[i] == 'O' && expected[i] == '0') || (compact[i] == '0' && expected[i] == 'O');
    if (!swap) return false;
    ++swaps;
  }
  return swaps <= 1;
}

TEST(VisionTest, MrzLineTwoIsReadFromThePassportFrame) {
  OpenCVVisionBackend vision;
  FrameOptions options;
  options.size = {1920, 1080};
  options.widthShare = 0.6;
  const Frame frame = Frames::compose(VisionDocuments::passportPage(), options);
  // The MRZ rectangle is clipped to the 1920×1080 frame before cropping the band.
  const cv::Rect band = cv::Rect(*frame.mrz) & cv::Rect(0, 0, 1920, 1080);
  const auto lines = vision.recognizeText(pictureOf(frame.image(band).clone()), {false});
  std::string seen;
  bool found = false;
  for (const auto& line : lines) {
    seen += line.text + " | ";
    found = found || readsAsLine(line.text, VisionDocuments::mrzLine2());
  }
  EXPECT_TRUE(found) << seen;
}

TEST(VisionTest, IdFrontTextLinesAreRead) {
  OpenCVVisionBackend vision;
  FrameOptions options;
  options.widthShare = 0.6;
  const Frame frame = Frames::compose(VisionDocuments::idFront(), options);
  const auto lines = vision.recognizeText(pictureOf(frame.image));
  std::string all;
  for (const auto& line : lines) {
    all += line.text + "\n";
    EXPECT_GE(line.confidence, 0);
    EXPECT_LE(line.confidence, 1);
  }
  // Each expected piece may be found anywhere in the joined text, across lines.
  EXPECT_NE(all.find("DOE"), std::string::npos) << all;
  EXPECT_NE(all.find("MAPLE AVENUE"), std::string::npos) << all;
  EXPECT_NE(all.find("01/31/1990"), std::string::npos) << all;
}

TEST(VisionTest, PicturesThatShowNothingGiveEmptyResults) {
  OpenCVVisionBackend vision;
  const cv::Mat black(720, 1280, CV_8UC3, cv::Scalar::all(0));
  const cv::Mat white(720, 1280, CV_8UC3, cv::Scalar::all(255));
  // A picture made only from a filter image over the white frame, with no bitmap given.
  const Image filterOnly(imaging::makeFilterImage(white, {{0, 0}, {1280, 720}}));
  const Image pictures[] = {pictureOf(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(9))), pictureOf(black),
                            pictureOf(white), filterOnly, Image()};
  for (const auto& picture : pictures) {
    EXPECT_TRUE(vision.detectFaces(picture).empty());
    EXPECT_TRUE(vision.detectDocuments(picture).empty());
    EXPECT_TRUE(vision.detectBarcodes(picture).empty());
    EXPECT_TRUE(vision.recognizeText(picture).empty());
  }
  // Turning both text options on still finds nothing on a blank page.
  EXPECT_TRUE(vision.recognizeText(pictureOf(white), {true, true}).empty());
}

// Inside a cancelled task (the process exiting cancels its tasks) every analysis ends at
// once with nothing, on frames where a task that goes on finds faces, a document, a
// barcode and text.
TEST(VisionTest, ACancelledTaskIsGivenNothing) {
  OpenCVVisionBackend vision;
  FrameOptions options;
  options.widthShare = 0.6;
  const Image front = pictureOf(Frames::compose(VisionDocuments::idFront(), options).image);
  const Image back = pictureOf(Frames::compose(VisionDocuments::idBack(), options).image);
  struct Found {
    size_t faces = 0, documents = 0, barcodes = 0, lines = 0;
  };
  const auto analyse = [&](Found& found) {
    found = {vision.detectFaces(front).size(), vision.detectDocuments(front).size(), vision.detectBarcodes(back).size(),
             vision.recognizeText(front).size()};
  };
  // Tasks on this queue wait until runPending(), so the second task is cancelled before either has
  // run.
  auto queue = RunLoopQueue::create("analyses", Services::current().clock());
  Found goingOn, cancelled;
  Task::run(*queue, [&] { analyse(goingOn); });
  Task::run(*queue, [&] { analyse(cancelled); }).cancel();
  // Both tasks run here on this thread: the first finishes normally and the second runs already
  // cancelled.
  queue->runPending();
  EXPECT_GE(goingOn.faces, 1u);
  EXPECT_EQ(goingOn.documents, 1u);
  EXPECT_EQ(goingOn.barcodes, 1u);
  EXPECT_GE(goingOn.lines, 3u);
  EXPECT_EQ(cancelled.faces, 0u);
  EXPECT_EQ(cancelled.documents, 0u);
  EXPECT_EQ(cancelled.barcodes, 0u);
  EXPECT_EQ(cancelled.lines, 0u);
}

TEST(ScriptedVisionBackendTest, AnswersWithTheGivenObservationsOrAnError) {
  ScriptedVisionBackend vision;
  const Image picture;
  // Before anything is set, each request answers with an empty list.
  EXPECT_TRUE(vision.detectFaces(picture).empty());
  vision.setFaces({{{{0.1, 0.2}, {0.3, 0.4}}, 0.42}});
  vision.setDocuments({{{{0, 0}, {1, 1}}, 0.1, {0, 1}, {1, 1}, {1, 0}, {0, 0}}});
  vision.setBarcodes({{{{0, 0}, {1, 1}}, 0.3, std::string("payload"), {}, {}, {}, {}}});
  vision.setText({{{{0, 0}, {1, 0.1}}, 0.89, "P<UTO"}});
  EXPECT_EQ(vision.detectFaces(picture)[0].confidence, 0.42);
  EXPECT_EQ(vision.detectDocuments(picture)[0].confidence, 0.1);
  EXPECT_EQ(vision.detectBarcodes(picture)[0].payloadStringValue, "payload");
  EXPECT_EQ(vision.recognizeText(picture)[0].text, "P<UTO");
  // An error set for text requests makes recognizeText throw, while face requests still answer.
  vision.setError(ScriptedVisionBackend::Request::text, "request failed");
  EXPECT_THROW(vision.recognizeText(picture), VisionRequestError);
  EXPECT_EQ(vision.detectFaces(picture).size(), 1u);
  // Setting nullopt clears the error, so text answers again.
  vision.setError(ScriptedVisionBackend::Request::text, std::nullopt);
  EXPECT_EQ(vision.recognizeText(picture).size(), 1u);
  // The text calls above number three, and the call that threw is counted too.
  EXPECT_EQ(vision.requestCount(ScriptedVisionBackend::Request::text), 3);
}

}  // namespace
}  // namespace Quellora::platform::vision
