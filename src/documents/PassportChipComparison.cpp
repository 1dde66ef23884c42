// The data page against the chip: Passport::validate() and its checks.

#include <algorithm>

#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "quellora/LogManager.h"
#include "sdk/DateFormat.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

constexpr std::string_view kSource = "Passport";
constexpr std::string_view kBlank = "blank";

// True only when both are present and the text equals one whole line of the page text exactly; a
// name inside a longer line, or one that differs in case or spacing, does not count.
bool containsLine(const std::optional<std::vector<std::string>>& lines, const std::optional<std::string>& text) {
  return lines && text && std::find(lines->begin(), lines->end(), *text) != lines->end();
}

bool isSixDigits(const std::string& text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Today as yyyyMMdd from the services' clock, so the century choice below follows that clock; it
// is empty if formatting fails.
std::string today() {
  return convertDateToString(platform::Services::current().clock()->now(), "yyyyMMdd").value_or("");
}

// A chip date of birth YYMMDD as yyyyMMdd: the century that puts it in the past.
std::string birthDate(const std::string& chipDate) {
  // Anything but six digits passes through unchanged and then matches no page date.
  if (!isSixDigits(chipDate)) return chipDate;
  const std::string recent = "20" + chipDate;
  // Plain string comparison works because both sides are eight digits: "050101" gives "20050101",
  // which is not after today, so it is kept; "991231" gives "20991231", which is later, so it
  // becomes "19991231".
  return recent <= today() ? recent : "19" + chipDate;
}

// A chip date of expiry YYMMDD as yyyyMMdd: always this century.
std::string expiryDate(const std::string& chipDate) { return isSixDigits(chipDate) ? "20" + chipDate : chipDate; }

// An absent or unparsable date falls back to the current clock time rather than failing, so a
// data-page date equal to now can mean the chip gave nothing usable.
Passport::TimePoint dateOrNow(const std::optional<std::string>& yyyyMMdd) {
  const auto date = yyyyMMdd ? convertStringToDate(*yyyyMMdd, "yyyyMMdd") : std::nullopt;
  return date.value_or(platform::Services::current().clock()->now());
}

std::string orBlank(const std::optional<std::string>& text) { return text.value_or(std::string(kBlank)); }

// Strips only trailing "<" fillers, so "AB123<<<" becomes "AB123"; an all-filler text becomes
// empty, since find_last_not_of gives npos and npos + 1 wraps to 0.
std::string withoutTrailingFillers(std::string text) {
  text.erase(text.find_last_not_of('<') + 1);
  return text;
}

}  // namespace

std::string Passport::validate() {
  // Without a chip read there is nothing to compare or copy, so the record's data page stays as it
  // was.
  if (!passportRFIDData()) return "Passport scan is not available. ";
  std::string result = passportValidate();
  if (result != "Valid") populatePassport();
  return result;
}

std::string Passport::passportValidate() {
  // The page text is written by passportValidateForNFCScan once it has chosen two MRZ lines; if it
  // is absent, that step never got that far.
  const auto lines = extractedTextMinusMRZ();
  if (!lines) {
    logWarning("Let is failing. Has the document been validated for NFC Scan?", kSource);
    return "Area at botom of passport not captured. Please scan again";
  }
  std::vector<std::string> dates;
  for (const std::string& line : *lines) {
    // A line counts as a date when it begins "dd MMM yyyy", so "12 MAR 2020" becomes "20200312". A
    // line that fits the pattern but fails to parse adds "", which no chip date equals, so
    // datesMatch then fails.
    if (isValidDate(line)) {
      dates.push_back(convertDateToString(convertStringToDate(line, "dd MMM yyyy"), "yyyyMMdd").value_or(""));
    }
  }
  // Every check runs and logs, and each failure overwrites the result, so with several mismatches
  // the dates message wins over the name and number messages.
  std::string result = "Valid";
  if (!passportNumberMatches()) result = "Passport Number does not match";
  if (!lastNameMatches()) result = "Last name on passport does not match";
  if (!givenNameMatches()) result = "Given names on passport do not match";
  if (!datesMatch(dates)) result = "Dates on passport do not match";
  return result;
}

bool Passport::passportNumberMatches() const {
  const auto mrz = passportMRZData();
  // The MRZ number keeps its filler padding up to nine characters, which the printed page does not
  // show, so trailing "<" are cut before the line lookup.
  const auto number = mrz && mrz->passportNumber() ? std::optional(withoutTrailingFillers(*mrz->passportNumber()))
                                                   : std::nullopt;
  const bool matches = containsLine(extractedTextMinusMRZ(), number);
  if (!matches) logInfo("Passport number mismatch: the MRZ document number is not a line of the page text", kSource);
  return matches;
}

bool Passport::lastNameMatches() const {
  const auto mrz = passportMRZData();
  const auto surname = mrz ? mrz->surname() : std::nullopt;
  // The chip comparison here only logs; the result depends only on the page text holding the MRZ
  // surname as a whole line.
  if (const auto chip = passportRFIDData()) {
    if (surname != chip->lastName()) logInfo("Last name mismatch between the MRZ and the chip", kSource);
  }
  const bool matches = containsLine(extractedTextMinusMRZ(), surname);
  if (!matches) logInfo("Could not match last name in OCR", kSource);
  return matches;
}

bool Passport::givenNameMatches() const {
  const auto mrz = passportMRZData();
  const auto givenNames = mrz ? mrz->givenNames() : std::nullopt;
  if (const auto chip = passportRFIDData()) {
    if (givenNames != chip->firstName()) logInfo("First name mismatch between the MRZ and the chip", kSource);
  }
  const bool matches = containsLine(extractedTextMinusMRZ(), givenNames);
  if (!matches) logInfo("Could not match first name in OCR", kSource);
  return matches;
}

bool Passport::datesMatch(const std::vector<std::string>& extractedDates) const {
  std::vector<std::string> chipDates;
  // The chip's issue date is used as the chip gives it, while expiry and birth arrive as YYMMDD
  // and are widened to yyyyMMdd. Without a chip read the list stays empty, and any page date then
  // fails.
  if (const auto chip = passportRFIDData()) {
    if (chip->dateOfIssue()) chipDates.push_back(*chip->dateOfIssue());
    chipDates.push_back(expiryDate(chip->documentExpiryDate()));
    chipDates.push_back(birthDate(chip->dateOfBirth()));
  }
  // An empty list of page dates passes, since all_of over nothing is true.
  const bool matches = std::all_of(extractedDates.begin(), extractedDates.end(), [&](const std::string& date) {
    return std::find(chipDates.begin(), chipDates.end(), date) != chipDates.end();
  });
  if (!matches) {
    logWarning("Could not match dates from OCR with the chip's " + std::to_string(chipDates.size()) + " dates", kSource);
    logDebug("The extracted dates: " + std::to_string(extractedDates.size()), kSource);
  }
  return matches;
}

bool Passport::isValidDate(const std::string& input) {
  return UnicodeText::containsMatch(input, "^\\d{2} [a-zA-Z]{3} \\d{4}");
}

void Passport::populatePassport() {
  DataPage page;
  // Where the chip lacks a field, the place of birth becomes "blank" and the dates fall back to
  // now.
  if (const auto chip = passportRFIDData()) {
    page.documentNumber = chip->documentNumber();
    page.surname = chip->lastName();
    page.givenNames = chip->firstName();
    page.nationality = chip->nationality();
    page.dateOfBirth = dateOrNow(birthDate(chip->dateOfBirth()));
    page.gender = chip->gender();
    page.placeOfBirth = orBlank(chip->placeOfBirth());
    page.dateOfIssue = dateOrNow(chip->dateOfIssue());
    page.dateOfExpiry = dateOrNow(expiryDate(chip->documentExpiryDate()));
    page.authority = chip->issuingAuthority();
    page.passportRFIDImage = chip->passportImage();
  } else {
    page.documentNumber = page.surname = page.givenNames = page.nationality = std::string(kBlank);
    page.gender = page.placeOfBirth = page.authority = std::string(kBlank);
    page.dateOfBirth = page.dateOfIssue = page.dateOfExpiry = platform::Services::current().clock()->now();
  }
  // The page is built without the lock and swapped in with one assignment under it, so a locked
  // reader sees either the old page or the new one, never a mix of fields.
  std::lock_guard lock(mutex_);
  dataPage_ = std::move(page);
}

}  // namespace Quellora
