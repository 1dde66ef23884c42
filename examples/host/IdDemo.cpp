/*
 * Checks a licence front and back picture through the shared PhotoID record, in the order the
 * capture screens use. It clears the record, validates the front scan and then the back scan, and
 * prints each answer. It then prints every licence field read from the barcode and the codes from
 * comparing the barcode with the front's text. Small printers format each value in quotes or as
 * "(absent)".
 */
#include "IdDemo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "documents/PhotoID.h"
#include "platform/imaging/ImageCodec.h"

namespace {

using Quellora::PhotoID;

std::shared_ptr<Quellora::ScannedImage> scanOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The whole file is read as bytes; a missing file gives no bytes, and decoding them then fails.
  const Quellora::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto scan = std::make_shared<Quellora::ScannedImage>();
  scan->setCapturedImage(Quellora::platform::imaging::ImageCodec::decode(bytes));
  scan->setExitOrientation(Quellora::platform::imaging::Orientation::up);
  // An undecodable file is reported, but its scan is still returned with no image, so validation
  // runs and prints its answer for it.
  if (!scan->capturedImage()) std::printf("  %s: not a picture\n", file.c_str());
  return scan;
}

void printField(const char* name, const std::optional<std::string>& value) {
  // Example: "SMITH" prints as "SMITH" in quotes after the padded name, and nullopt prints
  // (absent).
  std::printf("    %-22s %s\n", name, value ? ("\"" + *value + "\"").c_str() : "(absent)");
}

void printDate(const char* name, const std::optional<PhotoID::TimePoint>& date) {
  // Dates are shown as MM/dd/yyyy; a date the conversion gives no string for prints as absent.
  printField(name, PhotoID::convertDateToString(date, "MM/dd/yyyy"));
}

void printFlag(const char* name, const std::optional<bool> value) {
  // An unset flag prints absent, rather than no.
  printField(name, value ? std::optional<std::string>(*value ? "yes" : "no") : std::nullopt);
}

void printLicence(const Quellora::PhotoIDLicence& l) {
  std::printf("  licence fields from the barcode:\n");
  printField("driversLicenseNumber", l.driversLicenseNumber);
  printField("lastName", l.lastName);
  printField("firstName", l.firstName);
  printField("middleName", l.middleName);
  printField("streetAddress", l.streetAddress);
  printField("cityAddress", l.cityAddress);
  printField("stateAddress", l.stateAddress);
  printField("zipCode", l.zipCode);
  printField("addressCountry", l.addressCountry);
  printDate("dateOfBirth", l.dateOfBirth);
  printDate("dateOfIssue", l.dateOfIssue);
  printDate("dateOfExpiration", l.dateOfExpiration);
  printField("cls", l.cls);
  printField("gender", l.gender);
  printField("heightInInches", l.heightInInches);
  printField("eyeColor", l.eyeColor);
  printField("documentDiscriminator", l.documentDiscriminator);
  printFlag("isRealIDCompliant", l.isRealIDCompliant);
}

}  // namespace

bool analyzeIdDemo(const std::string& frontFile, const std::string& backFile) {
  PhotoID& id = PhotoID::shared();
  // The shared record may hold an earlier run's scans, so it is cleared before the front is set.
  id.reset();
  std::printf("\nID analysis: front %s, back %s\n", frontFile.c_str(), backFile.c_str());
  id.setFrontScan(scanOf(frontFile));
  // The front is validated before the back scan is stored, matching the screens' order.
  const std::string front = id.frontValidate();
  std::printf("  front: %s\n", front.c_str());
  id.setBackScan(scanOf(backFile));
  const std::string back = id.backValidate();
  std::printf("  back: %s\n", back.c_str());
  printLicence(id.licence());
  std::string codes;
  for (const int code : id.validateBarcodeToOCR()) codes += " " + std::to_string(code);
  // An empty list means no mismatch codes; otherwise each code follows the word "codes", for
  // example "codes 2 5".
  std::printf("  barcode against the front's text: %s\n", codes.empty() ? "all match" : ("codes" + codes).c_str());
  // The result depends only on whether both pictures decoded, not on what validation returned.
  return id.frontScan()->capturedImage() && id.backScan()->capturedImage();
}
