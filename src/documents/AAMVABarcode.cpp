#include "documents/AAMVABarcode.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "quellora/LogManager.h"
#include "sdk/DateFormat.h"
#include "sdk/UnicodeText.h"
#include "sdk/Utf8.h"

namespace Quellora::AAMVABarcode {

namespace {

constexpr std::string_view kSource = "PhotoID";

using Store = void (*)(PhotoIDLicence&, std::string_view);

struct Element {
  std::string_view id;
  std::string_view field;
  Store store;
};

std::optional<std::string> text(std::string_view value) { return std::string(value); }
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
    {"DAQ", "driversLicenseNumber", [](PhotoIDLicence& l, std::string_view v) { l.driversLicenseNumber = text(v); }},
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

const Element* element(std::string_view id) {
  const auto found = std::find_if(kElements.begin(), kElements.end(), [&](const Element& e) { return e.id == id; });
  return found == kElements.end() ? nullptr : &*found;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII, or bytes that are not UTF-8: one character per byte.
bool bytewise(std::string_view text) { return isAscii(text) || !Utf8::isValid(text); }

bool isAsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The code point at `at` of well-formed UTF-8, and its byte length.
std::pair<char32_t, size_t> decode(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
  const char32_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {((lead & 0x1F) << 6) | (byte(1) & 0x3F), 2};
  if (lead < 0xF0) return {((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F), 3};
  return {((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F), 4};
}

// The letters and numbers that follow the first `pattern` of the line, up to
// the first other character; empty when none follow.
std::string runAfter(std::string_view line, std::string_view pattern) {
  const size_t start = line.find(pattern) + pattern.size();
  size_t end = start;
  if (bytewise(line)) {
    while (end < line.size() && isAsciiLetterOrDigit(line[end])) ++end;
    return std::string(line.substr(start, end - start));
  }
  while (end < line.size()) {
    const auto [codePoint, length] = decode(line, end);
    const bool partOfCharacter = UnicodeText::isLetter(codePoint) || UnicodeText::isNumber(codePoint) ||
                                 (end > start && UnicodeText::isAlphanumeric(codePoint));  // a combining mark
    if (!partOfCharacter) break;
    end += length;
  }
  return std::string(line.substr(start, end - start));
}

size_t characterCount(std::string_view line) {
  return bytewise(line) ? line.size() : UnicodeText::characterCount(line);
}

// The byte length of the line's first three characters.
size_t idLength(std::string_view line) {
  return bytewise(line) ? std::min<size_t>(3, line.size()) : UnicodeText::prefix(line, 3).size();
}

std::vector<std::string_view> splitLines(const std::string& cleaned) {
  std::vector<std::string_view> lines;
  const std::string_view all(cleaned);
  size_t from = 0;
  for (size_t at = all.find('\n'); at != std::string_view::npos; at = all.find('\n', from)) {
    lines.push_back(all.substr(from, at - from));
    from = at + 1;
  }
  lines.push_back(all.substr(from));
  return lines;
}

std::string withoutLineMarkers(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    cleaned.push_back(text[i]);
  }
  return cleaned;
}

std::optional<std::string> numberFromHeader(std::string_view firstLine) {
  for (const std::string_view pattern : {"DLDAQ", "DLDAQL"}) {
    if (firstLine.find(pattern) == std::string_view::npos) continue;
    std::string number = runAfter(firstLine, pattern);
    if (number.empty()) continue;
    logDebug("Found license number from header pattern '" + std::string(pattern) + "'", kSource);
    return number;
  }
  return std::nullopt;
}

std::optional<std::string> numberFromAnyLine(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    for (const std::string_view pattern : {"DAQL", "DAQ"}) {
      if (line.find(pattern) == std::string_view::npos || line.substr(0, pattern.size()) == pattern) continue;
      std::string number = runAfter(line, pattern);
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
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return shown;
}

std::string joined(const std::vector<std::string_view>& parts) {
  std::string all;
  for (const std::string_view part : parts) all += (all.empty() ? "" : ", ") + printable(part);
  return all.empty() ? "none" : all;
}

}  // namespace

PhotoIDLicence parse(std::string_view barcodeData) {
  const std::string cleaned = withoutLineMarkers(barcodeData);
  const std::vector<std::string_view> lines = splitLines(cleaned);
  PhotoIDLicence licence;
  licence.driversLicenseNumber = numberFromHeader(lines.front());

  std::unordered_map<std::string_view, std::string_view> elements;
  std::vector<std::string_view> order;
  size_t skipped = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (i == 0 && line.substr(0, 5) == "ANSI ") continue;
    if (characterCount(line) < 3) {
      ++skipped;
      continue;
    }
    const size_t length = idLength(line);
    const auto [at, added] = elements.insert_or_assign(line.substr(0, length), line.substr(length));
    if (added) order.push_back(at->first);
  }
  if (skipped > 0) logDebug("Skipping invalid line: " + std::to_string(skipped) + " under three characters", kSource);

  std::vector<std::string_view> found, unmapped;
  for (const std::string_view id : order) {
    if (const Element* known = element(id)) {
      known->store(licence, elements[id]);
      found.push_back(known->field);
    } else {
      logInfo("Unmapped key: " + printable(id), kSource);
      unmapped.push_back(id);
    }
  }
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
  if (auto date = monthFirst->parse(text)) return date;
  return yearFirst->parse(text);
}

std::optional<std::string> getDriversLicenseNumber(std::string_view text) {
  const size_t at = text.find("DAQ");
  if (at == std::string_view::npos) {
    logInfo("No license number found in the string.", kSource);
    return std::nullopt;
  }
  return std::string(text.substr(at + 3));
}

}  // namespace Quellora::AAMVABarcode
