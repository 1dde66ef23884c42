/*
 * Scores recognised text lines for how much they look like a TD3 MRZ line, and guesses the issuing
 * country from page text. enhancedScoreMRZString adds points for length, character mix, the "P<"
 * prefix, six-digit runs, fillers and letter–digit alternation, with the prefix points depending
 * on a country type such as the one detectPassportCountry returns. scoreMRZString is a separate,
 * stricter score with a gate that returns 1 for lines that fail it.
 */
#include "documents/MRZScoring.h"

#include <algorithm>
#include <array>

#include "documents/MRZText.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

// Keywords are matched as substrings of the joined, upper-cased text, so short entries like "US"
// also match inside words.
constexpr std::array<std::string_view, 6> kUsaKeywords = {"USA",         "US", "UNITED STATES", "AMERICA",
                                                          "DEPARTMENT OF STATE", "U.S. PASSPORT"};
constexpr std::array<std::string_view, 6> kCanadaKeywords = {
    "CAN", "CANADA", "CANADIAN", "PASSPORT CANADA", "PASSEPORT CANADA", "GOVERNMENT OF CANADA"};
// Checked only after the USA and Canada lists, so a page with both "USA" and "GBR" counts as USA.
constexpr std::array<std::string_view, 20> kEuropeanCodes = {"GBR", "DEU", "FRA", "ITA", "ESP", "NLD", "BEL",
                                                             "AUT", "CHE", "SWE", "NOR", "DNK", "FIN", "IRL",
                                                             "PRT", "GRC", "POL", "CZE", "HUN", "SVK"};
constexpr std::array<std::string_view, 6> kEuropeanPrefixes = {"P<GBR", "P<DEU", "P<FRA", "P<ITA", "P<ESP", "P<NLD"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.find(word) != text.npos; });
}

// Peaks at 44 and falls off evenly on both sides, reaching 0 below 35 or above 52.
int lengthPoints(size_t n) {
  if (n == 44) return 100;
  if (n == 43 || n == 45) return 90;
  if (n == 42 || n == 46) return 80;
  if ((n >= 40 && n <= 41) || (n >= 47 && n <= 48)) return 60;
  if ((n >= 35 && n <= 39) || (n >= 49 && n <= 52)) return 30;
  return 0;
}

// Points come from the share of uppercase, digit or "<" characters: 42 of 44 is about 0.955 and
// earns 100, while 40 of 44 is about 0.909 and earns 90.
int characterMixPoints(const std::vector<std::string_view>& characters) {
  if (characters.empty()) return 0;
  const auto valid = std::count_if(characters.begin(), characters.end(), [](std::string_view c) {
    return MRZText::isUpperCase(c) || MRZText::isNumeric(c) || c == "<";
  });
  const float ratio = static_cast<float>(valid) / static_cast<float>(characters.size());
  if (ratio >= 0.95f && ratio <= 1.0f) return 100;
  if (ratio >= 0.9f && ratio < 0.95f) return 90;
  if (ratio >= 0.85f && ratio < 0.9f) return 80;
  if (ratio >= 0.8f && ratio < 0.85f) return 60;
  if (ratio >= 0.7f && ratio < 0.8f) return 40;
  return 10;
}

// A "P<" line earns 150, plus 100 when its issuer matches the country type, and a flat 210 for
// other. So "P<USA" with usa gives 250, and "P<CAN" with usa gives 150.
int prefixPoints(std::string_view line, PassportCountryType countryType) {
  if (!startsWith(line, "P<")) return 0;
  switch (countryType) {
    case PassportCountryType::usa: return 150 + (startsWith(line, "P<USA") || startsWith(line, "P<US<") ? 100 : 0);
    case PassportCountryType::canada: return 150 + (startsWith(line, "P<CAN") ? 100 : 0);
    case PassportCountryType::european:
      return 150 + (std::any_of(kEuropeanPrefixes.begin(), kEuropeanPrefixes.end(),
                                [&](std::string_view prefix) { return startsWith(line, prefix); })
                        ? 100
                        : 0);
    case PassportCountryType::other: return 210;
  }
  // Reached only for a value outside the enum's cases.
  return 150;
}

// Two to eight fillers score best, and none at all or more than fifteen cost points.
int fillerPoints(size_t fillers) {
  if (fillers == 0) return -20;
  if (fillers == 1) return 20;
  if (fillers <= 8) return 50;
  if (fillers <= 15) return 30;
  return -10;
}

}  // namespace

int MRZScoring::enhancedScoreMRZString(std::string_view line, PassportCountryType countryType) {
  const std::string text = MRZText::upperCased(MRZText::trimmed(line));
  const auto characters = MRZText::characters(text);
  const size_t fillers = static_cast<size_t>(std::count(text.begin(), text.end(), '<'));
  int score = lengthPoints(characters.size()) + characterMixPoints(characters) + prefixPoints(text, countryType) +
              80 * int(UnicodeText::matches(text, "[0-9]{6}").size()) + fillerPoints(fillers);
  if (text.find("<<") != std::string::npos) score += 30;
  if (hasAlternatingPatterns(text)) score += 20;
  // Clamped so the score is never below 0.
  return std::max(score, 0);
}

PassportCountryType MRZScoring::detectPassportCountry(const std::vector<std::string>& lines) {
  std::string joined;
  // Lines are joined with spaces so that text on neighbouring lines does not run together into a
  // keyword.
  for (size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : " ") + lines[i];
  joined = MRZText::upperCased(joined);
  if (containsAny(joined, kUsaKeywords)) return PassportCountryType::usa;
  if (containsAny(joined, kCanadaKeywords)) return PassportCountryType::canada;
  if (containsAny(joined, kEuropeanCodes)) return PassportCountryType::european;
  return PassportCountryType::other;
}

// Counts switches between letters and digits, skipping everything else, and the first character
// never counts as a switch. In "AB12CD34" the switches come at 1, C and 3, three in all, so the
// result is true; "AB12CD" has only two, so it is false.
bool MRZScoring::hasAlternatingPatterns(std::string_view text) {
  int letters = 0, digits = 0, switches = 0;
  bool lastWasLetter = false;
  for (const auto& c : MRZText::characters(text)) {
    if (MRZText::isLetter(c)) {
      ++letters;
      if (!lastWasLetter && digits > 0) ++switches;
      lastWasLetter = true;
    } else if (MRZText::isNumeric(c)) {
      ++digits;
      if (lastWasLetter && letters > 0) ++switches;
      lastWasLetter = false;
    }
  }
  return switches > 2 && letters > 0 && digits > 0;
}

int MRZScoring::scoreMRZString(std::string_view line) {
  const auto characters = MRZText::characters(line);
  const size_t n = characters.size();
  const auto mrzCharacters = std::count_if(characters.begin(), characters.end(), [](std::string_view c) {
    return MRZText::isUpperCase(c) || MRZText::isNumeric(c) || c == "<";
  });
  // The gate needs 40 to 46 characters, at least 80% of them uppercase, digits or "<", using
  // integer division; for 44 characters that means 35. A line that fails scores 1, not 0.
  if (n < 40 || n > 46 || static_cast<size_t>(mrzCharacters) < 8 * n / 10) return 1;
  // A line of 44 earns 100, one of 42 to 46 earns 80, and one of 40 or 41 earns nothing here.
  int score = n == 44 ? 100 : n >= 42 ? 80 : 0;
  if (startsWith(line, "P<")) score += 100;
  // The gate guarantees at least 40 characters, so the first nine always exist.
  if (std::all_of(characters.begin(), characters.begin() + 9, [](std::string_view c) { return MRZText::isNumeric(c); }))
    score += 80;
  const auto fillers = std::count(characters.begin(), characters.end(), "<");
  // Adds three points per filler, but only for 2 to 20 fillers; for example, 10 fillers add 30.
  if (fillers >= 2 && fillers <= 20) score += 3 * static_cast<int>(fillers);
  if (line.find("USA") != line.npos && fillers > 0) score += 30;
  // A slash, a space or any lower-case character costs 50.
  if (line.find('/') != line.npos || line.find(' ') != line.npos ||
      std::any_of(characters.begin(), characters.end(), [](std::string_view c) { return MRZText::isLowerCase(c); }))
    score -= 50;
  return std::max(score, 0);
}

}  // namespace Quellora
