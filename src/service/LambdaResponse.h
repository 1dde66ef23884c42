#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The envelope of Lambda-style replies: body holds the JSON text of the real reply.
struct LambdaResponse {
  int64_t statusCode = 0;
  std::string body;

  // Strict: both keys required, a number and a string.
  static LambdaResponse decode(const nlohmann::json& json);
  nlohmann::json encode() const;
  // The body parsed as JSON; throws DecodingError (dataCorrupted) when it is not JSON.
  nlohmann::json bodyJSON() const;
};

}  // namespace Quellora
