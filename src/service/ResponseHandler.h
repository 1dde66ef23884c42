#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The status record as a shared object; the same JSON form as HostResponse.
class ResponseHandler {
 public:
  ResponseHandler() = default;
  // Reads the JSON form; throws DecodingError.
  explicit ResponseHandler(const nlohmann::json& json);

  nlohmann::json encode() const;

  int64_t statusCode = 0;
  std::optional<std::string> message;
  std::optional<std::string> payload;
};

}  // namespace Quellora
