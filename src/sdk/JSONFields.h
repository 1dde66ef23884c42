#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/EncodingError.h"

namespace Quellora {

// Strict field reads for decoding JSON records, in the manner of a keyed decoder:
// a missing required key, a null required value or a value of another JSON type
// throws DecodingError. `path` names the object for the error's coding path.
class JSONFields {
 public:
  // Throws typeMismatch unless `object` is a JSON object.
  JSONFields(const nlohmann::json& object, std::string path = "");

  bool has(std::string_view key) const;
  int64_t requireInt(std::string_view key) const;
  std::string requireString(std::string_view key) const;
  bool requireBool(std::string_view key) const;
  const nlohmann::json& requireObject(std::string_view key) const;
  // Missing or null gives absent; another type throws.
  std::optional<int64_t> optionalInt(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  // A JSON number that is a whole number within 64 bits; a fraction or a number
  // beyond the range is dataCorrupted, any other JSON type typeMismatch.
  int64_t requireWholeNumber(std::string_view key) const;
  // An object whose every value is a string (a non-string value is typeMismatch
  // at "key.member").
  std::map<std::string, std::string> requireStringMap(std::string_view key) const;
  // Any JSON number.
  double requireDouble(std::string_view key) const;
  std::optional<double> optionalDouble(std::string_view key) const;
  std::optional<bool> optionalBool(std::string_view key) const;
  std::optional<std::vector<std::string>> optionalStringArray(std::string_view key) const;
  // Absent when missing or null; throws typeMismatch for anything but an object.
  const nlohmann::json* optionalObject(std::string_view key) const;
  // Lenient reads that never throw: the integer of lenientInteger, or the
  // string, or their fallbacks (0, "") when missing or of another type.
  int64_t lenientInt(std::string_view key) const;
  std::string stringOrEmpty(std::string_view key) const;

  std::string pathOf(std::string_view key) const;

 private:
  const nlohmann::json& require(std::string_view key) const;

  const nlohmann::json& object_;
  std::string path_;
};

// Encoding an optional member: written only when present, never as null.
template <class T>
void putIfPresent(nlohmann::json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

// A number member; one that is not finite has no JSON form and throws
// EncodingError naming `key`.
void putNumber(nlohmann::json& object, const char* key, double value);

// A nested record's member; its EncodingError names the path through `key`.
template <class Record>
void putRecord(nlohmann::json& object, const char* key, const Record& record) {
  try {
    object[key] = record.encode();
  } catch (const EncodingError& error) {
    throw error.within(key);
  }
}

// A JSON number that is a whole number within 64 bits (91.0 included); absent otherwise.
std::optional<int64_t> integerValue(const nlohmann::json& value);

// A JSON integer, or a string that is wholly an optional sign and decimal
// digits within 64 bits; absent otherwise (no blanks, prefixes or fractions).
std::optional<int64_t> lenientInteger(const nlohmann::json& value);

}  // namespace Quellora
