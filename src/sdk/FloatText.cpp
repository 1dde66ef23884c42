#include "sdk/FloatText.h"

#include <charconv>
#include <cmath>

namespace Quellora::FloatText {

namespace {
template <class Number>
std::string shortest(Number value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string describe(float value) { return shortest(value); }
std::string describe(double value) { return shortest(value); }

}  // namespace Quellora::FloatText
