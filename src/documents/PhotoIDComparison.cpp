// PhotoID::validateBarcodeToOCR: the front's text lines against the barcode.

#include <algorithm>

#include "documents/PhotoID.h"
#include "quellora/LogManager.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

// Source tag for this file's log lines.
constexpr std::string_view kSource = "PhotoID";
// Front dates are parsed with this pattern and both sides are rendered with it, so matching
// compares text of the same form.
constexpr std::string_view kDatePattern = "MM/dd/yyyy";

// Whole-line equality: case, spacing and punctuation must match exactly.
bool holdsLine(const std::vector<std::string>& lines, const std::string& value) {
  return std::find(lines.begin(), lines.end(), value) != lines.end();
}

// The front's slash-separated dates that are real dates, written back in that pattern.
std::vector<std::string> frontDates(const std::vector<std::string>& lines) {
  std::vector<std::string> dates;
  for (const std::string& line : lines) {
    // isValidDate also accepts eight bare digits; such a line is kept only if convertStringToDate
    // reads it with the slash pattern.
    if (!PhotoID::isValidDate(line)) continue;
    if (auto date = PhotoID::convertStringToDate(line, kDatePattern)) {
      dates.push_back(*PhotoID::convertDateToString(date, kDatePattern));
    }
  }
  return dates;
}

}  // namespace

// A missing front reading or any missing field among the six gives {4} alone. Otherwise each
// failed check adds its code in order, e.g. a wrong last name and wrong dates give {5, 8}; an
// empty list means everything matched.
std::vector<int> PhotoID::validateBarcodeToOCR() const {
  const auto reading = readDocument();
  const PhotoIDLicence fields = licence();
  if (!reading || !fields.lastName || !fields.firstName || !fields.driversLicenseNumber || !fields.dateOfIssue ||
      !fields.dateOfBirth || !fields.dateOfExpiration) {
    return {4};
  }
  const std::vector<std::string>& lines = reading->extractedText;
  std::vector<int> codes;
  if (!lastNameMatches(lines, *fields.lastName)) codes.push_back(5);
  if (!firstNameMatches(lines, *fields.firstName)) codes.push_back(6);
  if (!driversLicenseNumberMatches(lines, *fields.driversLicenseNumber)) codes.push_back(7);
  if (!datesMatch(lines, frontDates(lines), *fields.dateOfIssue, *fields.dateOfBirth, *fields.dateOfExpiration)) {
    codes.push_back(8);
  }
  return codes;
}

bool PhotoID::lastNameMatches(const std::vector<std::string>& extractedText, const std::string& lastName) {
  if (holdsLine(extractedText, lastName)) return true;
  logInfo("Could not match last name in OCR and barcode", kSource);
  return false;
}

bool PhotoID::firstNameMatches(const std::vector<std::string>& extractedText, const std::string& firstName) {
  // Only the first word of the barcode's first name must appear as a whole line: MARY ANN needs a
  // line MARY. With no space, find gives npos and the whole name is used.
  if (holdsLine(extractedText, firstName.substr(0, firstName.find(' ')))) return true;
  logInfo("Could not match first name in OCR and barcode", kSource);
  return false;
}

bool PhotoID::driversLicenseNumberMatches(const std::vector<std::string>& extractedText,
                                          const std::string& licenseNumber) {
  // Cards and barcodes write the number with or without dashes and blanks.
  const auto compact = [](std::string text) {
    // Example: D123-456 78 and D12345678 both become D12345678.
    std::erase_if(text, [](char c) { return c == '-' || c == ' '; });
    return text;
  };
  const std::string number = compact(licenseNumber);
  for (const std::string& line : extractedText) {
    if (compact(line) == number) return true;
  }
  logInfo("Could not match driver's license number in OCR and barcode", kSource);
  return false;
}

bool PhotoID::datesMatch(const std::vector<std::string>&, const std::vector<std::string>& extractedDates,
                         TimePoint issueDate, TimePoint birthDate, TimePoint experationDate) {
  const std::string barcodeDates[] = {*convertDateToString(issueDate, kDatePattern),
                                      *convertDateToString(birthDate, kDatePattern),
                                      *convertDateToString(experationDate, kDatePattern)};
  // Every front date must equal one of the three barcode dates; a front with no dates matches,
  // since all_of on an empty list is true.
  const bool match = std::all_of(extractedDates.begin(), extractedDates.end(), [&](const std::string& date) {
    return std::find(std::begin(barcodeDates), std::end(barcodeDates), date) != std::end(barcodeDates);
  });
  if (!match) {
    logInfo("Could not match dates from OCR to Barcode", kSource);
    logDebug("The extracted dates = " + std::to_string(extractedDates.size()) + " dates", kSource);
  }
  return match;
}

bool PhotoID::isValidDate(const std::string& input) {
  // Both patterns are anchored, so 12/31/2020 passes but a line with more text around the date
  // does not.
  return UnicodeText::containsMatch(input, "^\\d{2}/\\d{2}/\\d{4}$") || UnicodeText::containsMatch(input, "^\\d{8}$");
}

}  // namespace Quellora
