/*
 * Drives Passport's page validation against a scripted vision backend. Each test scripts faces,
 * page rectangles and recognised text lines, runs a drawn, sharp passport frame through
 * validation, and checks the answer string, the MRZ and page text the record keeps, and what the
 * log holds. The fixture installs the backend in the global services in SetUp and removes it in
 * TearDown, so a script does not outlive its test. The last test calls the static MRZ format check
 * directly on the same frame.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MRZSamples.h"
#include "PassportLog.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/Mrz.h"

namespace Quellora {
namespace {

using namespace mrzsamples;
using platform::imaging::Image;
using platform::imaging::Orientation;
namespace fixtures = testing::fixtures;
namespace vision = platform::vision;

// The answer given whenever the MRZ lines are missing, too short, out of reach or fail a check
// digit, as the cases below show.
constexpr const char* kHint = "Position the text at the bottom of the passport in the yellow box";

// Page fields whose MRZ is the two specimen lines, so the drawn page and the scripted text tell
// the same story.
fixtures::PassportFields specimenFields() {
  fixtures::PassportFields fields;
  fields.mrz = {kSpecimenLine1, kSpecimenLine2};
  return fields;
}

// The drawn page is paper white (luminance 0.93, glare by the quality check's
// 0.9); a phone exposes it at about 85 %.
fixtures::FrameOptions exposed() {
  fixtures::FrameOptions options;
  options.exposure = 0.85;
  return options;
}

// Draws the passport page from the fields, composes it into a camera frame with the given options
// (85 % exposure by default) and wraps the pixels as an Image.
Image frameOf(const fixtures::PassportFields& fields, const fixtures::FrameOptions& options = exposed()) {
  return Image(platform::imaging::makeBitmap(fixtures::Frames::compose(fixtures::Documents::passportPage(fields), options).image));
}

// Scan holding the captured image; orientation defaults to up, and nullopt covers a scan with no
// recorded orientation.
std::shared_ptr<ScannedImage> scanOf(const Image& image, std::optional<Orientation> orientation = Orientation::up) {
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(image);
  scan->setExitOrientation(orientation);
  return scan;
}

// Face box with its corner at (x, y), 0.08 wide and 0.12 high, at confidence 0.9.
vision::FaceObservation face(double x, double y) { return {{{x, y}, {0.08, 0.12}}, 0.9}; }

// Corners are derived with y growing upward, so the top corners sit at y + height: page(0.2, 0.2,
// 0.6, 0.6) has its top left at (0.2, 0.8) and its bottom right at (0.8, 0.2).
vision::RectangleObservation page(double x, double y, double width, double height) {
  vision::RectangleObservation o;
  o.boundingBox = {{x, y}, {width, height}};
  o.confidence = 0.9;
  o.topLeft = {x, y + height};
  o.topRight = {x + width, y + height};
  o.bottomRight = {x + width, y};
  o.bottomLeft = {x, y};
  return o;
}

// Every line gets the same box and confidence, so only the order of the vector tells the lines
// apart.
std::vector<vision::TextObservation> textOf(const std::vector<std::string>& lines) {
  std::vector<vision::TextObservation> observations;
  for (const auto& line : lines) observations.push_back({{{0.1, 0.1}, {0.8, 0.05}}, 0.9, line});
  return observations;
}

// A frame whose analyses and text are scripted; the picture is a real, sharp page.
class PassportPageValidationTest : public ::testing::Test {
 protected:
  // Default script that validation accepts: one face, one page covering 60 % of each side, four
  // page lines and then the two MRZ lines last.
  void SetUp() override {
    platform::Services::current().setVision(vision);
    vision->setFaces({face(0.25, 0.4)});
    vision->setDocuments({page(0.2, 0.2, 0.6, 0.6)});
    setLines({"PASSPORT", "ERIKSSON", "ANNA MARIA", "12 AUG 1974", kSpecimenLine1, kSpecimenLine2});
  }
  // Clearing the backend keeps this script from reaching tests that run later.
  void TearDown() override { platform::Services::current().setVision(nullptr); }

  void setLines(const std::vector<std::string>& lines) { vision->setText(textOf(lines)); }

  // Installs a fresh analyzer over the scripted backend and keeps any scan the test already set
  // (glare, blur, no orientation); only otherwise does it use the sharp frame.
  std::string validate(Passport& passport) {
    passport.setImageAnalyzer(std::make_shared<ImageAnalyzer>(vision));
    if (!passport.passportScan()) passport.setPassportScan(scanOf(sharpFrame));
    return passport.passportValidateForNFCScan();
  }

  std::string validate() {
    Passport passport;
    return validate(passport);
  }

  // Collects log output so tests can check which messages were written and that holder data was
  // not.
  testing::PassportLog log;
  std::shared_ptr<vision::ScriptedVisionBackend> vision = std::make_shared<vision::ScriptedVisionBackend>();
  // Built once per fixture: the specimen page at 85 % exposure.
  Image sharpFrame = frameOf(specimenFields());
};

TEST_F(PassportPageValidationTest, AcceptedFrameCarriesItsMRZAndPageText) {
  Passport passport;
  EXPECT_EQ(validate(passport), "Valid");
  ASSERT_TRUE(passport.passportMRZData());
  // The chip key joins the document number, birth date and expiry, each followed by its check
  // digit: L898902C3 then 6, 740812 then 2, 120415 then 9.
  EXPECT_EQ(passport.passportMRZData()->mrzKeyForRFID(), "L898902C3674081221204159");
  // Page text is every recognised line except the two chosen as MRZ, in their original order.
  EXPECT_EQ(passport.extractedTextMinusMRZ(),
            (std::vector<std::string>{"PASSPORT", "ERIKSSON", "ANNA MARIA", "12 AUG 1974"}));
  EXPECT_TRUE(log.contains("Selected MRZ Line 1 (length: 44, score: 620)"));
  EXPECT_TRUE(log.contains("✓ Additional framing validation passed"));
  // The chosen lines (line 2 is the chip key) never reach the log.
  EXPECT_FALSE(log.mentions("L898902C3"));
  EXPECT_FALSE(log.mentions("ERIKSSON"));
}

TEST_F(PassportPageValidationTest, AnswersInCheckOrder) {
  struct Case {
    std::string name;
    std::function<void()> script;
    std::string answer;
  };
  // Each case changes one part of the default script. Two faces passing while three fail shows
  // that up to two faces are accepted, and a second page rectangle is rejected even though the
  // first one fits.
  const Case cases[] = {
      {"two faces", [&] { vision->setFaces({face(0.25, 0.4), face(0.6, 0.4)}); }, "Valid"},
      {"no face", [&] { vision->setFaces({}); }, "No photo found"},
      {"three faces", [&] { vision->setFaces({face(0.2, 0.4), face(0.4, 0.4), face(0.6, 0.4)}); }, "Capture is Invalid"},
      {"two documents", [&] { vision->setDocuments({page(0.2, 0.2, 0.6, 0.6), page(0.1, 0.1, 0.2, 0.2)}); },
       "No document found"},
      {"no lines", [&] { setLines({}); }, kHint},
      {"one line", [&] { setLines({kSpecimenLine2}); }, kHint},
      {"lines swapped", [&] { setLines({kSpecimenLine2, kSpecimenLine1}); }, "Valid"},
      {"date read with O", [&] { setLines({kSpecimenLine1, "L898902C36UTO74O8122F1204159ZE184226B<<<<<10"}); }, "Valid"},
      {"document line of 43", [&] { setLines({kSpecimenLine1, kSpecimenLine2.substr(0, 42) + "0"}); }, kHint},
      {"name line of 43", [&] { setLines({kSpecimenLine1.substr(0, 43), kSpecimenLine2}); }, kHint},
      {"wrong check digit", [&] { setLines({kSpecimenLine1, kSpecimenLine2.substr(0, 43) + "1"}); }, kHint},
      {"MRZ before five more lines", [&] {
         setLines({kSpecimenLine1, kSpecimenLine2, "A", "B", "C", "D", "E"});
       }, kHint},
      {"page too small", [&] {
         // One face as before, but the page is 0.3 on each side instead of 0.6.
         vision->setDocuments({page(0.4, 0.4, 0.3, 0.3)});
       }, "Move closer to the passport"},
  };
  for (const Case& c : cases) {
    // Restores the default script; otherwise the previous case's change would persist in the
    // shared backend.
    SetUp();
    c.script();
    EXPECT_EQ(validate(), c.answer) << c.name;
  }
}

TEST_F(PassportPageValidationTest, FailedMRZStaysOnTheRecord) {
  // The check digit fails only after the lines have been picked as MRZ.
  setLines({"PAGE", kSpecimenLine1, kSpecimenLine2.substr(0, 43) + "1"});
  Passport passport;
  EXPECT_EQ(validate(passport), kHint);
  // A failed check still stores the parsed MRZ, marked invalid, together with the remaining page
  // text.
  ASSERT_TRUE(passport.passportMRZData());
  EXPECT_FALSE(passport.passportMRZData()->isValid());
  EXPECT_EQ(passport.extractedTextMinusMRZ(), std::vector<std::string>{"PAGE"});
  EXPECT_TRUE(log.contains("Failed MRZ hash check"));
}

TEST_F(PassportPageValidationTest, TwoHundredLinesOnlyTheLastSixCompete) {
  // Here 198 filler lines are followed by the MRZ. The MRZ sits in the last six lines, and every
  // filler line ends up in the page text: 200 - 2 = 198.
  std::vector<std::string> lines(198, "LOREM IPSUM 123456 <<");
  lines.push_back(kSpecimenLine1);
  lines.push_back(kSpecimenLine2);
  setLines(lines);
  Passport passport;
  EXPECT_EQ(validate(passport), "Valid");
  EXPECT_EQ(passport.extractedTextMinusMRZ()->size(), 198u);
}

TEST_F(PassportPageValidationTest, ScanWithoutPictureOrAnalyzer) {
  Passport noScan;
  noScan.setImageAnalyzer(nullptr);
  // With neither a scan nor an analyzer the missing photo is reported, so the scan is checked
  // first.
  EXPECT_EQ(noScan.passportValidateForNFCScan(), "No photo found");
  EXPECT_EQ(noScan.validateForNFCScan(), "Passport scan is not available. ");
  EXPECT_TRUE(log.contains("Let is failing. Is the scanned image set?"));

  Passport noPicture;
  // A scan without a captured image counts the same as no scan.
  noPicture.setPassportScan(std::make_shared<ScannedImage>());
  EXPECT_EQ(noPicture.passportValidateForNFCScan(), "No photo found");

  Passport noAnalyzer;
  noAnalyzer.setPassportScan(scanOf(sharpFrame));
  // Here the scan is present but the analyzer is removed, so the analyzer check comes after the
  // scan check.
  noAnalyzer.setImageAnalyzer(nullptr);
  EXPECT_EQ(noAnalyzer.passportValidateForNFCScan(), "Image analysis failed");

  // Without an orientation the frame is read as "right".
  Passport noOrientation;
  noOrientation.setPassportScan(scanOf(sharpFrame, std::nullopt));
  EXPECT_EQ(validate(noOrientation), "Valid");
}

TEST_F(PassportPageValidationTest, BlurredOrGlaringFrameGetsTheQualityHint) {
  // The drawn page as it is: over-exposed paper.
  const cv::Mat bright = fixtures::Frames::compose(fixtures::Documents::passportPage(specimenFields()), {}).image;
  Passport glare;
  glare.setPassportScan(scanOf(Image(platform::imaging::makeBitmap(bright))));
  EXPECT_EQ(validate(glare), "Glare detected, please adjust lighting");
  // Quality fails before any text is read, so no MRZ record is stored.
  EXPECT_FALSE(glare.passportMRZData());

  // A phone moving during the exposure (the fixtures' own blur look keeps its sensor noise sharp).
  cv::Mat moving = fixtures::Frames::compose(fixtures::Documents::passportPage(specimenFields()), exposed()).image;
  // Sigma 6 with an empty kernel size lets OpenCV derive the kernel size from sigma.
  cv::GaussianBlur(moving, moving, cv::Size(), 6);
  Passport blurred;
  blurred.setPassportScan(scanOf(Image(platform::imaging::makeBitmap(moving))));
  EXPECT_EQ(validate(blurred), "Please hold the phone steady");
  EXPECT_FALSE(blurred.passportMRZData());
}

}  // namespace
}  // namespace Quellora

namespace Quellora {
namespace {

// Calls the static check directly on the sharp frame; each case rescripts only the text lines, and
// the page rectangle stays scripted until the final step.
TEST_F(PassportPageValidationTest, MRZFormatCheck) {
  using Check = Passport::MRZFormatCheck;
  std::string lettersOnly = kSpecimenLine1;
  std::replace(lettersOnly.begin(), lettersOnly.end(), '<', 'K');
  struct Case {
    std::vector<std::string> lines;
    bool valid;
    std::string message;
  };
  const std::string broken = kSpecimenLine2.substr(0, 43) + "1";
  const Case cases[] = {
      {{}, false, "No MRZ text detected"},
      {{kSpecimenLine2}, false, "No MRZ text detected"},
      {{kSpecimenLine1, broken}, true, "MRZ aligned"},  // no check digits on this road
      {{lettersOnly, kSpecimenLine2}, false, "Align MRZ text"},  // the better-scored line comes first
      // One line without "<": check digits decide, in score order.
      {{"P<UTO" + std::string(39, 'K'), "L898902C36UTO7408122F1204159ZE184226B0000010"}, true, "Valid MRZ format"},
      {{"P<UTO" + std::string(39, 'K'), "L898902C36UTO7408122F1204159ZE184226B0000011"}, false, "Align MRZ text"},
  };
  for (const Case& c : cases) {
    setLines(c.lines);
    EXPECT_EQ(Passport::validateMRZFormat(sharpFrame), (Check{c.valid, c.message})) << c.message;
  }
  // Only the last ten lines compete.
  std::vector<std::string> twelve = {kSpecimenLine1, kSpecimenLine2};
  // Ten filler lines after the MRZ push both MRZ lines out of the last ten: indices 0 and 1
  // against 2 to 11.
  for (int i = 0; i < 10; ++i) twelve.push_back("LINE " + std::to_string(i));
  setLines(twelve);
  EXPECT_EQ(Passport::validateMRZFormat(sharpFrame).message, "Align MRZ text");
  // Without a page rectangle no text is reported at all.
  vision->setDocuments({});
  EXPECT_EQ(Passport::validateMRZFormat(sharpFrame), (Check{false, "No text detected"}));
}

}  // namespace
}  // namespace Quellora
