#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MRZSamples.h"
#include "PassportLog.h"
#include "documents/Passport.h"
#include "platform/imaging/PixelStore.h"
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
  const cv::Mat frame = fixtures::Frames::compose(fixtures::Documents::passportPage(fields), options).image;
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(platform::imaging::Image(platform::imaging::makeBitmap(frame)));
  scan->setExitOrientation(platform::imaging::Orientation::up);
  Passport passport;
  passport.setPassportScan(scan);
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

}  // namespace
}  // namespace Quellora
