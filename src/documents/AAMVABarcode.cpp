/*
 * Turns the text of a licence barcode into a PhotoIDLicence. parse removes "@" line joins, splits
 * the text at newlines, takes a licence number from the header line, then reads each later line as
 * a three-character element id followed by its value. Ids found in kElements store their value
 * through that entry's function, a repeated id's last value winning. If no licence number has
 * turned up, every line is searched for a DAQ pattern as a last resort, and a summary of found and
 * unmapped ids is logged.
 */
#include "documents/AAMVABarcode.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "platform/foundation/TrimmedText.h"
#include "quellora/LogManager.h"
#include "sdk/DateFormat.h"
#include "sdk/UnicodeText.h"
#include "sdk/Utf8.h"

namespace Quellora::AAMVABarcode {

namespace {

// Source tag passed with every log message here.
constexpr std::string_view kSource = "PhotoID";

using Store = void (*)(PhotoIDLicence&, std::string_view);

// One known element: its barcode id, the field name used in the summary log, and the function that
// writes the value into the licence.
struct Element {
  std::string_view id;
  std::string_view field;
  Store store;
};

// Blanks and control characters (a line's CR, the header's record separator).
constexpr char kBlankOrControlCharacters[] =
    " \x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0B\x0C\r\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"
    "\x1C\x1D\x1E\x1F\x7F";
constexpr std::string_view kBlankOrControl(kBlankOrControlCharacters, sizeof kBlankOrControlCharacters);  // NUL too

// Always a set optional, so an element present with an empty value still sets its field to "".
std::optional<std::string> text(std::string_view value) { return std::string(value); }
// A licence number without leading and trailing blanks and control characters,
// wherever it is read: a number written with dashes or blanks stays whole.
std::string licenceNumber(std::string_view value) { return std::string(platform::trimmed(value, kBlankOrControl)); }
// "N" is no; any other value (the empty one included) is yes.
std::optional<bool> flag(std::string_view value) { return value != "N"; }

// The element ids the kit reads. DBC (sex), DCD (endorsement codes) and DDB
// (card revision) carry their own meanings; DCJ, DCL, DDE and DDF are the
// kit's places for the four fields no other id fills: DCJ the driving
// restrictions, DCL the weight range, DDE the REAL ID flag, DDF the document
// issue date.
const std::array<Element, 26> kElements{{
    {"DAC", "firstName", [](PhotoIDLicence& l, std::string_view v) { l.firstName = text(v); }},
    {"DAD", "middleName", [](PhotoIDLicence& l, std::string_view v) { l.middleName = text(v); }},
    {"DCS", "lastName", [](PhotoIDLicence& l, std::string_view v) { l.lastName = text(v); }},
    {"DAG", "streetAddress", [](PhotoIDLicence& l, std::string_view v) { l.streetAddress = text(v); }},
    {"DAI", "cityAddress", [](PhotoIDLicence& l, std::string_view v) { l.cityAddress = text(v); }},
    {"DAJ", "stateAddress", [](PhotoIDLicence& l, std::string_view v) { l.stateAddress = text(v); }},
    {"DAK", "zipCode", [](PhotoIDLicence& l, std::string_view v) { l.zipCode = text(v); }},
    {"DCG", "addressCountry", [](PhotoIDLicence& l, std::string_view v) { l.addressCountry = text(v); }},
    {"DBB", "dateOfBirth", [](PhotoIDLicence& l, std::string_view v) { l.dateOfBirth = parseDate(v); }},
    {"DBD", "dateOfIssue", [](PhotoIDLicence& l, std::string_view v) { l.dateOfIssue = parseDate(v); }},
    {"DBA", "dateOfExpiration", [](PhotoIDLicence& l, std::string_view v) { l.dateOfExpiration = parseDate(v); }},
    {"DAQ", "driversLicenseNumber", [](PhotoIDLicence& l, std::string_view v) { l.driversLicenseNumber = licenceNumber(v); }},
    {"DCF", "documentDiscriminator", [](PhotoIDLicence& l, std::string_view v) { l.documentDiscriminator = text(v); }},
    {"DCA", "cls", [](PhotoIDLicence& l, std::string_view v) { l.cls = text(v); }},
    {"DCB", "restrictionsCode", [](PhotoIDLicence& l, std::string_view v) { l.restrictionsCode = text(v); }},
    {"DAU", "heightInInches", [](PhotoIDLicence& l, std::string_view v) { l.heightInInches = text(v); }},
    {"DAW", "weight", [](PhotoIDLicence& l, std::string_view v) { l.weight = text(v); }},
    {"DAY", "eyeColor", [](PhotoIDLicence& l, std::string_view v) { l.eyeColor = text(v); }},
    {"DAZ", "hairColor", [](PhotoIDLicence& l, std::string_view v) { l.hairColor = text(v); }},
    {"DBC", "gender", [](PhotoIDLicence& l, std::string_view v) { l.gender = text(v); }},
    {"DCD", "hazMatEndorsement", [](PhotoIDLicence& l, std::string_view v) { l.hazMatEndorsement = flag(v); }},
    {"DDB", "cardRevisionID", [](PhotoIDLicence& l, std::string_view v) { l.cardRevisionID = text(v); }},
    {"DCJ", "drivingRestrictions", [](PhotoIDLicence& l, std::string_view v) { l.drivingRestrictions = text(v); }},
    {"DCL", "weightRangeCode", [](PhotoIDLicence& l, std::string_view v) { l.weightRangeCode = text(v); }},
    {"DDE", "isRealIDCompliant", [](PhotoIDLicence& l, std::string_view v) { l.isRealIDCompliant = flag(v); }},
    {"DDF", "documentIssueDate", [](PhotoIDLicence& l, std::string_view v) { l.documentIssueDate = parseDate(v); }},
}};

// Linear search over the 26 entries; null for an id the table lacks.
const Element* element(std::string_view id) {
  const auto found = std::find_if(kElements.begin(), kElements.end(), [&](const Element& e) { return e.id == id; });
  return found == kElements.end() ? nullptr : &*found;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII, or bytes that are not UTF-8: one character per byte.
bool bytewise(std::string_view text) { return isAscii(text) || !Utf8::isValid(text); }

// The licence number in the rest of the line after its first `pattern`.
std::string numberAfter(std::string_view line, std::string_view pattern) {
  // Callers check that `pattern` occurs in `line` first. Example: "XDLDAQ 123 " after "DLDAQ"
  // gives "123", only the outer blanks being trimmed.
  return licenceNumber(line.substr(line.find(pattern) + pattern.size()));
}

// The header line: "ANSI " after the record separator and CR that precede it.
bool isHeader(std::string_view line) {
  // Leading blanks and controls are skipped, so a line "\x1E\rANSI ..." still counts as the
  // header.
  const size_t start = line.find_first_not_of(kBlankOrControl);
  return start != std::string_view::npos && line.substr(start, 5) == "ANSI ";
}

size_t characterCount(std::string_view line) {
  // Bytes for ASCII or non-UTF-8 lines, otherwise characters, so a short line with multibyte
  // letters is judged by what it shows, not by its byte length.
  return bytewise(line) ? line.size() : UnicodeText::characterCount(line);
}

// The byte length of the line's first three characters.
size_t idLength(std::string_view line) {
  // For ASCII "DAQ123" this is 3; in valid UTF-8 a multibyte character among the first three makes
  // it longer, so the id is never cut mid-character.
  return bytewise(line) ? std::min<size_t>(3, line.size()) : UnicodeText::prefix(line, 3).size();
}

std::vector<std::string_view> splitLines(const std::string& cleaned) {
  std::vector<std::string_view> lines;
  const std::string_view all(cleaned);
  size_t from = 0;
  // Splits at '\n' only; a CR before it stays at the end of the line.
  for (size_t at = all.find('\n'); at != std::string_view::npos; at = all.find('\n', from)) {
    lines.push_back(all.substr(from, at - from));
    from = at + 1;
  }
  // The tail is always added, so even empty input yields one empty line and lines.front() in parse
  // has an element.
  lines.push_back(all.substr(from));
  return lines;
}

std::string withoutLineMarkers(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops each '@' directly before a newline together with that newline, joining the two lines:
    // "DAQ12@\n34" becomes "DAQ1234". An '@' elsewhere is kept.
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    cleaned.push_back(text[i]);
  }
  return cleaned;
}

std::optional<std::string> numberFromHeader(std::string_view firstLine) {
  // Patterns are tried in order; a match followed only by blanks or controls yields an empty
  // number and moves on to the next pattern.
  for (const std::string_view pattern : {"DLDAQ", "DLDAQL"}) {
    if (firstLine.find(pattern) == std::string_view::npos) continue;
    std::string number = numberAfter(firstLine, pattern);
    if (number.empty()) continue;
    logDebug("Found license number from header pattern '" + std::string(pattern) + "'", kSource);
    return number;
  }
  return std::nullopt;
}

std::optional<std::string> numberFromAnyLine(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    for (const std::string_view pattern : {"DAQL", "DAQ"}) {
      // Lines that begin with the pattern are element lines the table already reads, so only a
      // pattern inside a line counts: "ZZZDAQ123" gives "123", while "DAQ123" is skipped.
      if (line.find(pattern) == std::string_view::npos || line.substr(0, pattern.size()) == pattern) continue;
      std::string number = numberAfter(line, pattern);
      if (number.empty()) continue;
      logDebug("Found license number via fallback pattern search", kSource);
      return number;
    }
  }
  return std::nullopt;
}

// An element id as a log shows it: control and non-ASCII bytes as \xNN.
std::string printable(std::string_view id) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string shown;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      // Example: the byte 0x1E is shown as \x1E.
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return shown;
}

std::string joined(const std::vector<std::string_view>& parts) {
  std::string all;
  for (const std::string_view part : parts) all += (all.empty() ? "" : ", ") + printable(part);
  // "none" stands for an empty list in the log.
  return all.empty() ? "none" : all;
}

}  // namespace

PhotoIDLicence parse(std::string_view barcodeData) {
  // `cleaned` owns the text every string_view below points into, so it must outlive `lines`,
  // `elements` and `order`.
  const std::string cleaned = withoutLineMarkers(barcodeData);
  const std::vector<std::string_view> lines = splitLines(cleaned);
  PhotoIDLicence licence;
  // Only a first guess: a DAQ element read below overwrites it.
  licence.driversLicenseNumber = numberFromHeader(lines.front());

  std::unordered_map<std::string_view, std::string_view> elements;
  std::vector<std::string_view> order;
  size_t skipped = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Only the first line may be the header; a first line without "ANSI " is read as an element
    // like any other.
    if (i == 0 && isHeader(line)) continue;
    // Lines under three characters, blank ones included, are counted for one log line rather than
    // logged one by one.
    if (characterCount(line) < 3) {
      ++skipped;
      continue;
    }
    const size_t length = idLength(line);
    // A repeated id keeps its first place in `order` but takes the value of its last line: "DCSA"
    // then "DCSB" stores "B".
    const auto [at, added] = elements.insert_or_assign(line.substr(0, length), line.substr(length));
    if (added) order.push_back(at->first);
  }
  if (skipped > 0) logDebug("Skipping invalid line: " + std::to_string(skipped) + " under three characters", kSource);

  std::vector<std::string_view> found, unmapped;
  for (const std::string_view id : order) {
    if (const Element* known = element(id)) {
      // Values reach the store functions as read, trailing CR included; only licence numbers are
      // trimmed.
      known->store(licence, elements[id]);
      found.push_back(known->field);
    } else {
      logInfo("Unmapped key: " + printable(id), kSource);
      unmapped.push_back(id);
    }
  }
  // Reached only while the number is unset; a DAQ element with an empty value sets it to "" and so
  // skips this search.
  if (!licence.driversLicenseNumber) licence.driversLicenseNumber = numberFromAnyLine(lines);

  logDebug("BARCODE SCAN RESULTS: " + std::to_string(lines.size()) + " lines, " + std::to_string(order.size()) +
               " elements\n  Fields: " + joined(found) + "\n  Unmapped: " + joined(unmapped) +
               "\n  License number: " + (licence.driversLicenseNumber ? "found" : "Unknown"),
           kSource);
  return licence;
}

std::optional<TimePoint> parseDate(std::string_view text) {
  static const std::optional<DateFormat> monthFirst = DateFormat::make("MMddyyyy");
  static const std::optional<DateFormat> yearFirst = DateFormat::make("yyyyMMdd");
  // Month-first is tried first, so a value it accepts is never read year-first; both formats are
  // made once, on the first call.
  if (auto date = monthFirst->parse(text)) return date;
  return yearFirst->parse(text);
}

std::optional<std::string> getDriversLicenseNumber(std::string_view text) {
  const size_t at = text.find("DAQ");
  if (at == std::string_view::npos) {
    logInfo("No license number found in the string.", kSource);
    return std::nullopt;
  }
  // Everything after the first "DAQ", untrimmed: "xxDAQ123\nDCSA" gives "123\nDCSA".
  return std::string(text.substr(at + 3));
}

}  // namespace Quellora::AAMVABarcode
