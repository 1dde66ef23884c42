/*
 * A health-check reply, a numeric status code and a message, with JSON decode and encode.
 */
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

struct HealthCheckResponse {
  int64_t statusCode = 0;
  std::string message;

  static HealthCheckResponse decode(const nlohmann::json& json);
  nlohmann::json encode() const;
};

}  // namespace Quellora
