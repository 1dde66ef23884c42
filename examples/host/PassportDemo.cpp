#include "PassportDemo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "ChipDemo.h"
#include "documents/Passport.h"
#include "platform/imaging/ImageCodec.h"

namespace {

using Quellora::Passport;
using Quellora::PassportMRZData;

std::optional<Quellora::platform::imaging::Image> loadPicture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const Quellora::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return Quellora::platform::imaging::ImageCodec::decode(bytes);
}

void printField(const char* name, const std::optional<std::string>& value) {
  std::printf("  %-16s %s\n", name, value ? value->c_str() : "(absent)");
}

void printMRZ(const PassportMRZData& mrz) {
  printField("document type", mrz.documentType());
  printField("issuing country", mrz.issuingCountry());
  printField("surname", mrz.surname());
  printField("given names", mrz.givenNames());
  printField("document number", mrz.passportNumber());
  printField("nationality", mrz.nationality());
  printField("date of birth", mrz.dateOfBirth());
  printField("sex", mrz.sex());
  printField("date of expiry", mrz.dateOfExpiry());
  const auto key = mrz.mrzKeyForRFID();
  if (key) {
    std::printf("  MRZ key: present (%zu characters)\n", key->size());
  } else {
    std::printf("  MRZ key: absent\n");
  }
}

// The chip passport's name line: the line as read when it is a clean TD3 line,
// else rebuilt from the parsed fields.
std::string chipNameLine(const PassportMRZData& mrz) {
  if (mrz.line1().size() == 44 && mrz.line1().find(' ') == std::string::npos) return mrz.line1();
  std::string line = "P<" + mrz.issuingCountry().value_or("<<<") + mrz.surname().value_or("") + "<<" +
                     mrz.givenNames().value_or("");
  for (char& c : line) c = c == ' ' ? '<' : c;
  line.resize(44, '<');
  return line;
}

bool readChipInto(Passport& shared) {
  const auto mrz = shared.passportMRZData();
  const auto key = mrz ? mrz->mrzKeyForRFID() : std::nullopt;
  if (!key) {
    std::printf("\nChip read: no MRZ key, back to the page scan\n");
    return false;
  }
  std::printf("\nChip read: test passport of the same MRZ on the virtual chip, with the page's key\n");
  // The chip holds the printed state code where the camera may have read a digit.
  std::string documentLine = mrz->line2();
  documentLine.replace(10, 3, mrz->nationality().value_or(documentLine.substr(10, 3)));
  auto model = readVirtualChip(chipNameLine(*mrz) + documentLine, *key);
  if (!model) return false;
  shared.setPassportRFIDData(model);
  // The page text against the MRZ and the chip: shown, as the flow gates nothing on it.
  std::printf("  page against chip %s\n", shared.validate().c_str());
  return true;
}

}  // namespace

bool analyzePassportDemo(const std::string& pagePath, bool readChip) {
  std::printf("\nPassport page: %s\n", pagePath.c_str());
  const auto picture = loadPicture(pagePath);
  if (!picture) {
    std::printf("  cannot read the picture\n");
    return false;
  }
  // One frame on its own record, as the page scan validates each camera frame.
  auto scan = std::make_shared<Quellora::ScannedImage>();
  scan->setCapturedImage(*picture);
  scan->setExitOrientation(Quellora::platform::imaging::Orientation::up);
  Passport frame;
  frame.setPassportScan(scan);
  const std::string answer = frame.passportValidateForNFCScan();
  std::printf("  answer           %s\n", answer.c_str());
  if (const auto mrz = frame.passportMRZData()) printMRZ(*mrz);
  if (answer != "Valid") return false;

  Passport& shared = Passport::shared();
  shared.setPassportScan(scan);
  shared.setPassportMRZData(frame.passportMRZData());
  shared.setExtractedTextMinusMRZ(frame.extractedTextMinusMRZ());
  return !readChip || readChipInto(shared);
}
