/*
 * Reads typed values out of one JSON object with nlohmann::json and throws DecodingError with a
 * dotted path to the offending key. The require methods reject a missing key (keyNotFound), a null
 * (valueNotFound) and a wrong type (typeMismatch). The optional methods treat missing and null
 * alike as absent but still throw on a wrong type. lenientInt and stringOrEmpty never throw and
 * fall back to 0 or an empty string. putNumber is the writing side and refuses values JSON cannot
 * hold.
 */
#include "sdk/JSONFields.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "sdk/DecodingError.h"
#include "sdk/EncodingError.h"

namespace Quellora {

using Kind = DecodingError::Kind;

std::optional<int64_t> integerValue(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // Unsigned values above INT64_MAX do not fit and are rejected rather than wrapped.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return value.get<int64_t>();
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // A float counts only if it is whole and in range: 3.0 gives 3, while 3.5 and 1e19 give
    // nothing; -2^63 is allowed, 2^63 is not.
    if (std::trunc(number) != number || number < -limit || number >= limit) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

std::optional<int64_t> lenientInteger(const nlohmann::json& value) {
  if (!value.is_string()) return integerValue(value);
  const std::string& text = value.get_ref<const std::string&>();
  std::string_view digits(text);
  const bool negative = digits.starts_with('-');
  // from_chars accepts no leading '+', so the sign is stripped, the rest is checked to be digits
  // only, and a '-' is put back. "+12" gives 12 and "-7" gives -7, while "", "+", " 12" and "1.5"
  // give nothing.
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
  int64_t result = 0;
  const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), result);
  // Digits beyond the int64 range fail here with result_out_of_range.
  if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return result;
}

JSONFields::JSONFields(const nlohmann::json& object, std::string path) : object_(object), path_(std::move(path)) {
  // The check is made once here, so every accessor can assume an object.
  if (!object_.is_object()) throw DecodingError(Kind::typeMismatch, path_, "Expected to decode a dictionary");
}

std::string JSONFields::pathOf(std::string_view key) const {
  // Path "verification_data" and key "statusCode" give "verification_data.statusCode"; at the top
  // the key stands alone.
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

bool JSONFields::has(std::string_view key) const { return object_.contains(key); }

const nlohmann::json& JSONFields::require(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end()) throw DecodingError(Kind::keyNotFound, pathOf(key), "No value associated with key");
  // A present null is told apart from a missing key.
  if (it->is_null()) throw DecodingError(Kind::valueNotFound, pathOf(key), "Expected a value but found null");
  return *it;
}

int64_t JSONFields::requireInt(std::string_view key) const {
  // Accepts integral JSON numbers and whole floats; strings, fractions and out-of-range values all
  // report typeMismatch.
  auto value = integerValue(require(key));
  if (!value) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode an integer");
  return *value;
}

std::string JSONFields::requireString(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_string()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode a string");
  return value.get<std::string>();
}

bool JSONFields::requireBool(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_boolean()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode a boolean");
  return value.get<bool>();
}

const nlohmann::json& JSONFields::requireObject(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_object()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode a dictionary");
  return value;
}

std::optional<int64_t> JSONFields::optionalInt(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  // Repeats the lookup through requireInt, so a present value of the wrong type still throws with
  // its path.
  return requireInt(key);
}

std::optional<std::string> JSONFields::optionalString(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  return requireString(key);
}

int64_t JSONFields::requireWholeNumber(std::string_view key) const {
  const auto& value = require(key);
  // Unlike requireInt, a number that is fractional or too large is reported as dataCorrupted,
  // keeping typeMismatch for values that are not numbers.
  if (!value.is_number()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode an integer");
  auto whole = integerValue(value);
  if (!whole) throw DecodingError(Kind::dataCorrupted, pathOf(key), "Parsed JSON number does not fit in Int");
  return *whole;
}

std::map<std::string, std::string> JSONFields::requireStringMap(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_object()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode a dictionary");
  std::map<std::string, std::string> result;
  for (const auto& [member, text] : value.items()) {
    if (!text.is_string()) {
      // The path names the member: key "labels" with member "title" gives "labels.title".
      throw DecodingError(Kind::typeMismatch, pathOf(key) + "." + member, "Expected to decode a string");
    }
    result.emplace(member, text.get<std::string>());
  }
  return result;
}

double JSONFields::requireDouble(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_number()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode a number");
  // Integers are accepted and converted to double.
  return value.get<double>();
}

std::optional<double> JSONFields::optionalDouble(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  return requireDouble(key);
}

std::optional<bool> JSONFields::optionalBool(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  return requireBool(key);
}

std::optional<std::vector<std::string>> JSONFields::optionalStringArray(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) throw DecodingError(Kind::typeMismatch, pathOf(key), "Expected to decode an array");
  std::vector<std::string> result;
  for (size_t index = 0; index < it->size(); ++index) {
    const auto& element = (*it)[index];
    if (!element.is_string()) {
      // The element's index becomes the last path segment, for example "tags.2".
      throw DecodingError(Kind::typeMismatch, pathOf(key) + "." + std::to_string(index), "Expected to decode a string");
    }
    result.push_back(element.get<std::string>());
  }
  return result;
}

const nlohmann::json* JSONFields::optionalObject(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  // The pointer refers into object_ and is null only for a missing or null key.
  return &requireObject(key);
}

int64_t JSONFields::lenientInt(std::string_view key) const {
  const auto it = object_.find(key);
  // Never throws: missing keys, nulls, booleans, fractions and malformed or out-of-range strings
  // all give 0.
  return it == object_.end() ? 0 : lenientInteger(*it).value_or(0);
}

std::string JSONFields::stringOrEmpty(std::string_view key) const {
  const auto it = object_.find(key);
  // Any value that is not a string, null included, gives an empty string.
  return it != object_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void putNumber(nlohmann::json& object, const char* key, double value) {
  // NaN and infinities have no JSON form; the key becomes the coding path, which
  // EncodingError::within can extend with outer keys.
  if (!std::isfinite(value)) throw EncodingError(key, "a number that is not finite has no JSON form");
  object[key] = value;
}

}  // namespace Quellora
