/*
 * Formats floats and doubles in std::to_chars' shortest round-trip form and appends ".0" when the
 * result looks like a whole number.
 */
#include "capture/NumberText.h"

#include <charconv>

namespace Quellora {

namespace {
template <class T>
std::string shortest(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Text with a point, an exponent, "inf" or "nan" is left as it is, so "15" becomes "15.0" but
  // "1e+20" is unchanged.
  if (text.find_first_of(".ein") == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string numberText(double value) { return shortest(value); }
std::string numberText(float value) { return shortest(value); }

}  // namespace Quellora
