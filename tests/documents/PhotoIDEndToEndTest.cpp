#include <gtest/gtest.h>

#include <algorithm>

#include "AAMVASamples.h"
#include "FrameScans.h"
#include "PassportLog.h"
#include "capture/DocumentReader.h"
#include "documents/AAMVABarcode.h"
#include "documents/PhotoID.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace Quellora {
namespace {

using namespace aamvasamples;
using platform::imaging::Orientation;
namespace fixtures = testing::fixtures;

// A phone exposes the white card at about 85 %; a dark room at 15 %.
std::shared_ptr<ScannedImage> scanOf(const fixtures::Document& document, cv::Size size, double widthShare,
                                     uint64_t seed, double exposure = 0.85) {
  fixtures::FrameOptions options;
  options.size = size;
  options.widthShare = widthShare;
  options.seed = seed;
  options.exposure = exposure;
  return framescans::scanOf(document, options);
}

bool holds(const std::vector<std::string>& lines, const std::string& value) {
  return std::find(lines.begin(), lines.end(), value) != lines.end();
}

// Real analyses, barcode decoding and text recognition on drawn frames.
TEST(PhotoIDEndToEndTest, BacksAreValidAndFillTheLicence) {
  testing::PassportLog log;
  const fixtures::Document back = fixtures::Documents::idBack(kEveryElement);
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    PhotoID id;
    id.setBackScan(scanOf(back, size, 0.6, 3));
    EXPECT_EQ(id.backValidate(), "Valid") << size.width;
    EXPECT_EQ(id.licence(), AAMVABarcode::parse(kEveryElement)) << size.width;
    EXPECT_TRUE(id.backValid());
  }
}

// The front answers "Valid" exactly when the text reader's mean confidence
// reaches the gate; then the comparison with the barcode flags only fields
// the reading lacks.
TEST(PhotoIDEndToEndTest, FrontsFollowTheTextConfidence) {
  testing::PassportLog log;
  const fixtures::Document front = fixtures::Documents::idFront();
  const fixtures::Document back = fixtures::Documents::idBack(kEveryElement);
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    int valid = 0;
    for (const double widthShare : {0.55, 0.65, 0.75, 0.8}) {
      PhotoID id;
      const auto scan = scanOf(front, size, widthShare, 7);
      id.setFrontScan(scan);
      const std::string answer = id.frontValidate();
      const auto reading = DocumentReader(*scan->capturedImage(), Orientation::up).ocrDocument();
      ASSERT_TRUE(reading);
      const bool confident = !reading->averageConfidence || *reading->averageConfidence >= 0.9f;
      EXPECT_EQ(answer, confident ? "Valid" : "Low OCR confidence")
          << size.width << " " << widthShare << ": " << reading->averageConfidence.value_or(-1);
      if (answer != "Valid") continue;
      ++valid;

      id.setBackScan(scanOf(back, size, 0.6, 3));
      ASSERT_EQ(id.backValidate(), "Valid");
      const std::vector<int> codes = id.validateBarcodeToOCR();
      const std::vector<std::string> lines = id.readDocument()->extractedText;
      const PhotoIDLicence licence = id.licence();
      const auto flagged = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
      EXPECT_EQ(flagged(5), !holds(lines, *licence.lastName));
      EXPECT_EQ(flagged(6), !holds(lines, licence.firstName->substr(0, licence.firstName->find(' '))));
      EXPECT_FALSE(flagged(4));
    }
    EXPECT_GE(valid, 1) << size.width;
  }
}

// A close-up of the back at each roll: the barcode is read and parsed, also
// when the card reaches past the frame (its answer then depends on the quad found).
TEST(PhotoIDEndToEndTest, CloseUpBacksAreRead) {
  testing::PassportLog log;
  const fixtures::Document back = fixtures::Documents::idBack(kEveryElement);
  struct Case {
    double widthShare;
    int roll;
    bool wholeCardInView;
  };
  const Case cases[] = {{0.75, 0, true}, {0.8, 90, true}, {0.75, 180, true}, {1.0, 0, false}, {1.0, 180, false}};
  for (const auto& c : cases) {
    PhotoID id;
    const cv::Mat frame = fixtures::Frames::closeUp(back, c.widthShare, c.roll).image * 0.85;
    id.setBackScan(framescans::scanOfFrame(frame));
    const std::string answer = id.backValidate();
    if (c.wholeCardInView) {
      EXPECT_EQ(answer, "Valid") << c.widthShare << " " << c.roll;
    }
    EXPECT_TRUE(id.barcodeProcessed()) << c.widthShare << " " << c.roll << ": " << answer;
    EXPECT_EQ(id.licence(), AAMVABarcode::parse(kEveryElement)) << c.widthShare << " " << c.roll;
  }
}

// The drawn front against its barcode: number and names on lines of their
// own agree with the barcode; labels on the same line as their values do not.
TEST(PhotoIDEndToEndTest, DrawnFrontAgreesWithItsBarcode) {
  testing::PassportLog log;
  const std::string payload = header("DL") + "DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\nDBB01311990\n" +
                              "DBA01312030\nDBD01312022\nDCGUTO\r";
  struct Case {
    cv::Size size;
    double widthShare;
    bool labelsInline;
    std::vector<int> codes;
  };
  const Case cases[] = {{{1280, 720}, 0.7, false, {}},
                        {{1920, 1080}, 0.6, false, {}},
                        {{1920, 1080}, 0.75, false, {}},
                        {{1920, 1080}, 0.75, true, {5, 6, 7}}};
  for (const Case& c : cases) {
    fixtures::IdFrontFields fields;
    fields.labelsInline = c.labelsInline;
    PhotoID id;
    id.setFrontScan(scanOf(fixtures::Documents::idFront(fields), c.size, c.widthShare, 7));
    ASSERT_EQ(id.frontValidate(), "Valid") << c.size.width << " " << c.widthShare;
    id.processBarcodeData(payload);
    EXPECT_EQ(id.validateBarcodeToOCR(), c.codes) << c.size.width << " " << c.widthShare << " " << c.labelsInline;
  }
}

// Fronts at 720p, tilted either way, in both fonts: small, light print that
// the reading once washed out (dates, the licence number) agrees with the barcode.
TEST(PhotoIDEndToEndTest, TiltedFrontsAt720pAgreeWithTheirBarcode) {
  testing::PassportLog log;
  const std::string payload = header("DL") + "DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\nDBB01311990\n" +
                              "DBA01312030\nDBD01312022\nDCGUTO\r";
  uint64_t seed = 11;
  for (const char* font : {"Lato", "OCR B"}) {
    for (const int roll : {-5, 0, 5}) {
      fixtures::IdFrontFields fields;
      fields.font = font;
      fixtures::FrameOptions options;
      options.size = {1280, 720};
      options.widthShare = 0.66;
      options.roll = roll;
      options.exposure = 0.85;
      options.seed = seed++;
      PhotoID id;
      id.setFrontScan(framescans::scanOf(fixtures::Documents::idFront(fields), options));
      ASSERT_EQ(id.frontValidate(), "Valid") << font << " " << roll;
      id.processBarcodeData(payload);
      EXPECT_EQ(id.validateBarcodeToOCR(), std::vector<int>{}) << font << " " << roll;
    }
  }
}

TEST(PhotoIDEndToEndTest, DarkFramesAreTooDark) {
  PhotoID id;
  id.setFrontScan(scanOf(fixtures::Documents::idFront(), {1280, 720}, 0.6, 1, 0.15));
  id.setBackScan(scanOf(fixtures::Documents::idBack(kEveryElement), {1280, 720}, 0.6, 1, 0.15));
  EXPECT_EQ(id.frontValidate(), "Image too dark");
  EXPECT_EQ(id.backValidate(), "Image too dark");
}

}  // namespace
}  // namespace Quellora
