#pragma once

#include <string>

#include "documents/PassportMRZData.h"

namespace Quellora::mrzsamples {

// The TD3 specimen of ICAO Doc 9303.
inline const std::string kSpecimenLine1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
inline const std::string kSpecimenLine2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";

// A document line with correct check digits for the given fields (9-character
// number, 14-character optional data).
inline std::string documentLine(const std::string& number, const std::string& optionalData = "ZE184226B<<<<<",
                                const std::string& birth = "740812", const std::string& expiry = "120415") {
  const auto digit = [](const std::string& text) { return static_cast<char>('0' + calculateCheckDigit(text)); };
  std::string line = number + digit(number) + "UTO" + birth + digit(birth) + "F" + expiry + digit(expiry) +
                     optionalData + digit(optionalData);
  return line + digit(line.substr(0, 10) + line.substr(13, 7) + line.substr(21, 22));
}

}  // namespace Quellora::mrzsamples
