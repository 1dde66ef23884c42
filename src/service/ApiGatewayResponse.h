/*
 * Holds a reply with a required integer status, optional string headers and an optional raw body,
 * plus its JSON decode and encode.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

struct ApiGatewayResponse {
  int64_t statusCode = 0;
  std::optional<std::map<std::string, std::string>> headers;
  std::optional<std::string> body;

  static ApiGatewayResponse decode(const nlohmann::json& json);
  nlohmann::json encode() const;
};

}  // namespace Quellora
