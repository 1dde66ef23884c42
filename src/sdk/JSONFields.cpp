#include "sdk/JSONFields.h"

#include <cmath>
#include <limits>

#include "sdk/DecodingError.h"

namespace Quellora {

using Kind = DecodingError::Kind;

std::optional<int64_t> integerValue(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return value.get<int64_t>();
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::trunc(number) != number || number < -9.2e18 || number > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

JSONFields::JSONFields(const nlohmann::json& object, std::string path) : object_(object), path_(std::move(path)) {
  if (!object_.is_object()) throw DecodingError(Kind::typeMismatch, path_, "Expected to decode a dictionary");
}

std::string JSONFields::pathOf(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

bool JSONFields::has(std::string_view key) const { return object_.contains(key); }

const nlohmann::json& JSONFields::require(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end()) throw DecodingError(Kind::keyNotFound, pathOf(key), "No value associated with key");
  if (it->is_null()) throw DecodingError(Kind::valueNotFound, pathOf(key), "Expected a value but found null");
  return *it;
}

int64_t JSONFields::requireInt(std::string_view key) const {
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
  return requireInt(key);
}

std::optional<std::string> JSONFields::optionalString(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return std::nullopt;
  return requireString(key);
}

}  // namespace Quellora
