#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "documents/PassportMRZData.h"

namespace Quellora {

// Repairs of MRZ lines as text recognition reads them, and the parse that
// tries two chosen lines as read, repaired and swapped.
class MRZRepair {
 public:
  // The normal pass: filler look-alikes become "<"; a line of 40-46 characters
  // not beginning "P<" is fitted to 44, and then look-alike letters become
  // digits where line 2 holds only digits (check digits and dates); a US name
  // line is formatted.
  static std::string correctMRZOCRErrors(std::string_view line);
  // Fitted to 44 characters: padded with "<" or cut.
  static std::string cleanDocumentNumberLine(std::string_view line);
  // The strong pass: the normal pass, then look-alike letters and marks over the
  // whole line (only the marks on a line beginning "P<").
  static std::string applyAggressiveOCRCorrection(std::string_view line);
  // A 44-character "P<USA" line with every character after the country that is
  // not A-Z or "<" turned into "<"; any other line unchanged.
  static std::string ensureProperNameLineFormat(std::string_view line);
  static std::string ensureProperDocumentLineFormat(std::string_view line);
  // The first record that passes its check digits of: the lines as given, both
  // strongly repaired, swapped, swapped and repaired; else the first one.
  static std::optional<PassportMRZData> parsePassportMRZWithFallback(std::string_view nameLine,
                                                                      std::string_view documentLine);
};

}  // namespace Quellora
