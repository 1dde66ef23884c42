// The reader's checks on decoded text: plausibility, Canadian marks, region.
#include "capture/BarcodeReader.h"

#include "quellora/LogManager.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "BarcodeReader";

// Province codes looked for as a prefix, at a line end, or between spaces.
constexpr const char* kProvinces[] = {"ON", "BC", "AB", "QC", "MB", "SK", "NS", "NB", "NL", "PE", "NT", "YT", "NU"};
// Regular expressions matched anywhere in the unaltered payload.
constexpr const char* kFieldPatterns[] = {"DL[A-Z]{1,2}", "ID[A-Z]{1,2}", "LN:",    "FN:",    "DOB:",
                                          "SEX:",         "ADDR:",        "CITY:",  "PROV:",  "POSTAL:",
                                          "CLASS:",       "EXPIRY:",      "ISSUED:"};
// Letter, digit, letter, optional whitespace, digit, letter, digit: both "K1A 0B1" and "K1A0B1"
// match.
constexpr const char* kPostalCode = "[A-Z]\\d[A-Z]\\s?\\d[A-Z]\\d";
// Matched against the uppercased payload.
constexpr const char* kHeaderWords[] = {"CANADA", "CAN-DL", "CDL-", "PROV-", "LICENCE", "PERMIS"};
constexpr const char* kLicenceNumbers[] = {"[A-Z]\\d{4}-\\d{5}-\\d{5}", "[A-Z]{2}\\d{6}", "\\d{8}-\\d{3}",
                                           "[A-Z]\\d{4}\\d{6}\\d{2}"};
// Each shape holds one "%", which provincePattern replaces with a province code.
constexpr const char* kProvincePatterns[] = {"PROV:\\s*%", "PROVINCE:\\s*%", "%\\s+CANADA",
                                             "ISSUED\\s+IN\\s+%", "%\\s+DL", "%\\s+LICENCE"};
// Looked up in table order; the first name found in the text gives its code.
constexpr std::pair<const char*, const char*> kStateNames[] = {
    {"CALIFORNIA", "CA"}, {"TEXAS", "TX"}, {"FLORIDA", "FL"}, {"NEW YORK", "NY"}, {"NEWYORK", "NY"}};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// rfind from position 0 can only match at the start.
bool startsWith(const std::string& text, const std::string& part) { return text.rfind(part, 0) == 0; }

// A province pattern with its code in place of "%".
std::string provincePattern(const char* pattern, const std::string& code) {
  std::string out(pattern);
  // Replaces only the first "%"; every shape in kProvincePatterns holds exactly one.
  out.replace(out.find('%'), 1, code);
  return out;
}

}  // namespace

bool BarcodeReader::isValidBarcodePayload(const std::string& payload, const StateConfig& config) const {
  // Length is counted in characters and must fall inside the config's range before the content is
  // looked at.
  const auto length = int64_t(UnicodeText::characterCount(payload));
  const auto& range = config.expectedPayloadLength;
  if (!range.contains(length)) {
    logDebug("Payload length " + std::to_string(length) + " outside expected range " +
                 std::to_string(range.lowerBound) + "..." + std::to_string(range.upperBound),
             kSource);
    return false;
  }
  // Any one mark is enough: "@" or "ANSI", a "D" followed by two capitals, or a Canadian mark.
  const bool header = contains(payload, "@") || contains(payload, "ANSI");
  const bool elements = UnicodeText::containsMatch(payload, "D[A-Z]{2}");
  const bool canadian = isCanadianDriversLicense(payload);
  if (header || elements || canadian) return true;
  logDebug("Payload missing expected ID structure (US AAMVA or Canadian)", kSource);
  return false;
}

// Tries its checks in a fixed order and stops at the first hit, logging which one matched.
// Province codes are matched against the raw payload; header words are matched against its
// uppercase form.
bool BarcodeReader::isCanadianDriversLicense(const std::string& payload) const {
  for (const std::string code : kProvinces) {
    // "ON\n…" and "… BC …" both match, and so does any payload whose first two characters are a
    // code, such as one starting "ONTARIO".
    if (startsWith(payload, code) || contains(payload, code + "\n") || contains(payload, " " + code + " ")) {
      logDebug("Detected Canadian province code: " + code, kSource);
      return true;
    }
  }
  for (const char* pattern : kFieldPatterns) {
    if (UnicodeText::containsMatch(payload, pattern)) {
      logDebug(std::string("Detected Canadian field pattern: ") + pattern, kSource);
      return true;
    }
  }
  if (UnicodeText::containsMatch(payload, kPostalCode)) {
    logDebug("Detected Canadian postal code pattern", kSource);
    return true;
  }
  const std::string upper = UnicodeText::uppercased(payload);
  for (const char* word : kHeaderWords) {
    if (contains(upper, word)) {
      logDebug(std::string("Detected Canadian header: ") + word, kSource);
      return true;
    }
  }
  for (const char* pattern : kLicenceNumbers) {
    if (UnicodeText::containsMatch(payload, pattern)) {
      logDebug(std::string("Detected Canadian license number pattern: ") + pattern, kSource);
      return true;
    }
  }
  return false;
}

// Tries each configured region except DEFAULT in table order, then, only for payloads that look
// Canadian, the province patterns and French indicators, and last the US state names; the first
// hit wins.
std::optional<std::string> BarcodeReader::detectProvinceOrState(const std::string& payload) const {
  const std::string upper = UnicodeText::uppercased(payload);
  for (const auto& [key, config] : stateConfigs_) {
    if (key == "DEFAULT") continue;
    if (startsWith(upper, key)) {
      logDebug("Detected region from prefix: " + key, kSource);
      return key;
    }
    // Besides a prefix, the key counts when it ends a line, stands between spaces or follows a
    // colon.
    if (contains(upper, key + "\n") || contains(upper, " " + key + " ") || contains(upper, ":" + key)) {
      logDebug("Detected region from structured content: " + key, kSource);
      return key;
    }
  }
  if (isCanadianDriversLicense(payload)) {
    for (const std::string code : kProvinces) {
      for (const char* shape : kProvincePatterns) {
        const std::string pattern = provincePattern(shape, code);
        if (UnicodeText::containsMatch(upper, pattern)) {
          logDebug("Detected Canadian province from pattern '" + pattern + "': " + code, kSource);
          return code;
        }
      }
    }
    // Reached only when no province pattern matched; these words then give QC.
    if (contains(upper, "QU\xC3\x89" "BEC") || contains(upper, "QUEBEC") || contains(upper, "PERMIS")) {
      logDebug("Detected Quebec from French language indicators", kSource);
      return "QC";
    }
  }
  for (const auto& [name, code] : kStateNames) {
    if (contains(upper, name)) {
      logDebug(std::string("Detected US state from name '") + name + "': " + code, kSource);
      return code;
    }
  }
  logDebug("Could not detect specific province/state from payload", kSource);
  return std::nullopt;
}

}  // namespace Quellora
