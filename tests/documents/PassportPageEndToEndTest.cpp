#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/core.hpp>

#include "FrameScans.h"
#include "MRZSamples.h"
#include "PassportLog.h"
#include "documents/Passport.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace Quellora {
namespace {

using namespace mrzsamples;
namespace fixtures = testing::fixtures;

// A fixture page in a camera frame, exposed as a phone would.
std::string answerFor(cv::Size size, double widthShare, double perspective, std::optional<std::string>* key) {
  fixtures::PassportFields fields;
  fields.mrz = {kSpecimenLine1, kSpecimenLine2};
  fixtures::FrameOptions options;
  options.size = size;
  options.widthShare = widthShare;
  options.perspective = perspective;
  options.exposure = 0.85;
  Passport passport;
  passport.setPassportScan(framescans::scanOf(fixtures::Documents::passportPage(fields), options));
  const std::string answer = passport.passportValidateForNFCScan();
  if (key && passport.passportMRZData()) *key = passport.passportMRZData()->mrzKeyForRFID();
  return answer;
}

// Real analyses and text recognition on drawn frames.
TEST(PassportPageEndToEndTest, StraightPagesAt720pAnd1080p) {
  testing::PassportLog log;
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    std::optional<std::string> key;
    EXPECT_EQ(answerFor(size, 0.7, 0.0, &key), "Valid") << size.width;
    EXPECT_EQ(key, "L898902C3674081221204159") << size.width;
  }
}

TEST(PassportPageEndToEndTest, PerspectivePagesAreValidOrAskForTheMRZ) {
  testing::PassportLog log;
  for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) {
    std::optional<std::string> key;
    const std::string answer = answerFor(size, 0.7, 0.12, &key);
    EXPECT_TRUE(answer == "Valid" || answer == "Position the text at the bottom of the passport in the yellow box")
        << size.width << ": " << answer;
    if (answer == "Valid") {
      EXPECT_EQ(key, "L898902C3674081221204159");
    }
  }
}

// Pages at 720p tilted either way: the MRZ band read on its own gives the key
// (the whole-page layout broke its lines and lost fillers), and the page lines
// the chip comparison reads stand as printed, the expiry date without the
// portrait's edge beside it.
TEST(PassportPageEndToEndTest, TiltedPagesAt720pGiveTheirKeyAndLines) {
  testing::PassportLog log;
  uint64_t seed = 21;
  for (const char* font : {"Lato", "OCR B"}) {
    for (const int roll : {-5, 0, 5}) {
      fixtures::PassportFields fields;
      fields.font = font;
      fields.mrz = {kSpecimenLine1, kSpecimenLine2};
      fields.expiry = "15 APR 2012";
      fixtures::FrameOptions options;
      options.size = {1280, 720};
      options.widthShare = 0.62;
      options.roll = roll;
      options.exposure = 0.85;
      options.seed = seed++;
      Passport passport;
      passport.setPassportScan(framescans::scanOf(fixtures::Documents::passportPage(fields), options));
      ASSERT_EQ(passport.passportValidateForNFCScan(), "Valid") << font << " " << roll;
      EXPECT_EQ(passport.passportMRZData()->mrzKeyForRFID(), "L898902C3674081221204159") << font << " " << roll;
      const auto lines = passport.extractedTextMinusMRZ().value_or(std::vector<std::string>{});
      std::string seen;
      for (const auto& line : lines) seen += line + " / ";
      for (const auto& printed : {fields.surname, fields.dateOfBirth, fields.expiry}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), printed), lines.end()) << font << " " << roll << ": " << seen;
      }
    }
  }
}

}  // namespace
}  // namespace Quellora
