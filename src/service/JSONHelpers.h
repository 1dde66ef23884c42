#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"
#include "service/JSONNull.h"

namespace Quellora {

// Wire records decode with `static T decode(const nlohmann::json&)`, throwing
// DecodingError, and encode with `nlohmann::json encode() const`.

// The JSON object or array in `text`; absent for anything else.
std::optional<nlohmann::json> toJSON(std::string_view text);

// `text` decoded as T; absent when it is no JSON or does not decode.
template <class T>
std::optional<T> parse(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  try {
    return T::decode(json);
  } catch (const DecodingError&) {
    return std::nullopt;
  }
}

// The record's JSON form when it is an object; absent otherwise.
template <class T>
std::optional<nlohmann::json> dictionary(const T& value) {
  nlohmann::json json = value.encode();
  if (!json.is_object()) return std::nullopt;
  return json;
}

// The MIME type of a path's extension; "application/octet-stream" when unknown or none.
std::string mimeTypeForPath(std::string_view path);

}  // namespace Quellora
