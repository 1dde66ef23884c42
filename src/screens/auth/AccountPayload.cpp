/*
 * Reads the account-active flag out of an authentication payload. The payload must parse as a JSON
 * array whose every element is an object, or nothing decides. payloadValueKind classifies each
 * member value, and a number counts as an integer only when exactInteger finds an int64 equal to
 * it. readAccountActive walks the elements in order, and the first "AccountActive" classed as an
 * integer gives the reading.
 */
#include "screens/auth/AccountPayload.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace Quellora {
namespace {
// The whole text must be consumed by strtod: "12.5" counts, "12a" does not, and empty text is
// rejected before the call.
bool isNumericText(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// A whole float within the int64 range counts as the integer it equals.
std::optional<int64_t> exactInteger(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // An unsigned value above INT64_MAX, such as 2^63, has no int64 equal, so it is rejected
    // rather than wrapped.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return value.get<int64_t>();
  }
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  // The 9.2e18 bound keeps the cast below INT64_MAX (about 9.223e18). For example, 3.0 gives 3,
  // while 3.5, infinity or NaN give nullopt.
  if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18) return std::nullopt;
  return static_cast<int64_t>(number);
}
}  // namespace

PayloadValueKind payloadValueKind(const nlohmann::json& value) {
  if (value.is_null()) return PayloadValueKind::null;
  // Fraction covers non-whole floats as well as whole numbers outside the int64 range.
  if (value.is_number()) return exactInteger(value) ? PayloadValueKind::integer : PayloadValueKind::fraction;
  if (value.is_string() && isNumericText(value.get<std::string>())) return PayloadValueKind::numericString;
  return PayloadValueKind::another;  // booleans included: true is no account state
}

AccountActiveReading readAccountActive(const std::string& payload) {
  const nlohmann::json parsed = nlohmann::json::parse(payload, nullptr, false);
  // Parsing without exceptions yields a discarded value instead of throwing. Bad JSON, a
  // non-array, or any non-object element gives the default reading: inactive, with no deciding
  // value.
  if (parsed.is_discarded() || !parsed.is_array()) return {};
  for (const auto& element : parsed) {
    if (!element.is_object()) return {};
  }
  for (const auto& element : parsed) {
    const auto found = element.find("AccountActive");
    // Elements without the key, or holding "1", 1.5, true or null, are skipped and the search goes
    // on.
    if (found == element.end() || payloadValueKind(*found) != PayloadValueKind::integer) continue;
    const int64_t value = *exactInteger(*found);
    // A deciding 0 or -5 still ends the search, reading inactive with that value kept.
    return {value > 0, value};
  }
  return {};
}

}  // namespace Quellora
