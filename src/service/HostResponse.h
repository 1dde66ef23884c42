#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// A status record: statusCode required; message and payload may be absent.
struct HostResponse {
  int64_t statusCode = 0;
  std::optional<std::string> message;
  std::optional<std::string> payload;

  static HostResponse decode(const nlohmann::json& json);
  nlohmann::json encode() const;
};

}  // namespace Quellora
