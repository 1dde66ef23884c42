/*
 * Fills the shared capture records with pictures drawn by the fixtures. `captureId` stores an ID
 * front scan, an ID back scan and a face photo. `capturePassportPage` stores a passport page scan
 * with fixed MRZ data and a face photo. `imageOf` wraps a matrix as a bitmap-backed image, and
 * `scanOf` puts that image into a new `ScannedImage`.
 */
#include "tests/screens_flow/FlowFixture.h"

#include "capture/ScannedImage.h"
#include "documents/PassportMRZData.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/FaceDrawing.h"

namespace Quellora::testing {

namespace {
platform::imaging::Image imageOf(const cv::Mat& picture) {
  return platform::imaging::Image(platform::imaging::makeBitmap(picture));
}

std::shared_ptr<ScannedImage> scanOf(const cv::Mat& picture) {
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(imageOf(picture));
  return scan;
}
}  // namespace

// Each call returns a new scan of the drawn ID front and stores it in no record.
std::shared_ptr<ScannedImage> FlowFixture::drawnScan() { return scanOf(fixtures::Documents::idFront().image); }

void FlowFixture::captureId() {
  PhotoID::shared().setFrontScan(scanOf(fixtures::Documents::idFront().image));
  PhotoID::shared().setBackScan(scanOf(fixtures::Documents::idBack("ANSI 636000090002DL").image));
  FaceCapture::shared().setCapturedImage(imageOf(fixtures::FaceDrawing::draw({320, 400})));
}

void FlowFixture::capturePassportPage() {
  Passport::shared().setPassportScan(scanOf(fixtures::Documents::passportPage({}).image));
  Passport::shared().setPassportMRZData(PassportMRZData("P", "UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO",
                                                        "740812", "F", "120415", "ZE184226B", "1",
                                                        std::string(44, '<'), std::string(44, '<'), "6"));
  FaceCapture::shared().setCapturedImage(imageOf(fixtures::FaceDrawing::draw({320, 400})));
}

}  // namespace Quellora::testing
