#include "sdk/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Quellora::FloatText {

namespace {
// Swift's description: the shortest round-trip digits, written as a decimal
// with at least one fractional digit, or exponentially ("1e-05", "1.5e+16")
// below 0.0001 and above `exponentialAbove`.
template <class Number>
std::string shortest(Number value, Number exponentialAbove) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto scientificEnd = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string scientific(buffer, scientificEnd);
  const size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  if (value != 0 && (exponent < -4 || std::fabs(value) > exponentialAbove)) {
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < 2) digits.insert(0, "0");
    return scientific.substr(0, e) + "e" + (exponent < 0 ? "-" : "+") + digits;
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string describe(float value) { return shortest(value, 33554432.0f); }
std::string describe(double value) { return shortest(value, 18014398509481984.0); }

}  // namespace Quellora::FloatText
