/*
 * Builds the shared documents for the vision tests, each once per process in a function-local
 * static, and wraps a BGR Mat as an imaging::Image. Both passportPage() and mrzLines() take the
 * MRZ from passport(), so the drawn page and the expected lines come from the same fields.
 */
#include "tests/platform/vision/VisionFrames.h"

#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/Mrz.h"

namespace Quellora::platform::vision::test {

using namespace testing::fixtures;

namespace {
PassportFields passport() {
  PassportFields fields;
  // Only the MRZ is set here, and the page is drawn from these fields.
  fields.mrz = Mrz::td3("UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", 'F', "320415", "ZE184226B");
  return fields;
}
}  // namespace

const Document& VisionDocuments::idFront() {
  // A function-local static is built on first call, and the language makes that first build happen
  // once even when threads race.
  static const Document document = Documents::idFront();
  return document;
}

const Document& VisionDocuments::idBack() {
  // The back's barcode is drawn from licencePayload(), which the barcode tests compare decoded
  // payloads against.
  static const Document document = Documents::idBack(licencePayload());
  return document;
}

const Document& VisionDocuments::passportPage() {
  static const Document document = Documents::passportPage(passport());
  return document;
}

const std::string& VisionDocuments::licencePayload() {
  // Tests compare decoded barcodes byte for byte with this string, so any change must be drawn and
  // expected alike.
  static const std::string payload =
      "@\n\x1e\rANSI 636000100001DL00310175DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\nDBB01311990\n"
      "DBA01312030\nDBD01312022\nDBC2\nDAYBRN\nDAU067 in\nDAG1234 MAPLE AVENUE\nDAISPRINGFIELD\nDAJNU\n"
      "DAK123450000\nDCGUTO\r";
  return payload;
}

const std::string& VisionDocuments::mrzLine2() { return mrzLines()[1]; }

const std::array<std::string, 2>& VisionDocuments::mrzLines() {
  // The array is copied from passport() once, rather than built from a second set of fields.
  static const std::array<std::string, 2> lines = passport().mrz;
  return lines;
}

imaging::Image pictureOf(const cv::Mat& bgr, imaging::Orientation orientation) {
  return imaging::Image(imaging::makeBitmap(bgr), 1, orientation);
}

}  // namespace Quellora::platform::vision::test
