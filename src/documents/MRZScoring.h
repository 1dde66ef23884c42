#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/PassportCountryType.h"

namespace Quellora {

// How much recognised lines look like TD3 MRZ lines.
class MRZScoring {
 public:
  // The data-page validator's score (0 or more), tuned by the country guess.
  static int enhancedScoreMRZString(std::string_view line, PassportCountryType countryType);
  // By keywords found anywhere in the page text (inside words too).
  static PassportCountryType detectPassportCountry(const std::vector<std::string>& lines);
  // Letters and digits, read without anything else, form at least four runs.
  static bool hasAlternatingPatterns(std::string_view text);
  // The MRZ format check's candidate score: 1 for a line that does not qualify.
  static int scoreMRZString(std::string_view line);
};

}  // namespace Quellora
