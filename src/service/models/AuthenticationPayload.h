#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// One account of the authentication payload array.
struct AuthenticationPayload {
  int64_t accountID = 0;      // "AccountId"
  int64_t accountActive = 0;  // "AccountActive": active when greater than 0
  std::string deviceID;       // "DeviceId"

  bool operator==(const AuthenticationPayload&) const = default;
  nlohmann::json encode() const;
  // All three keys required; throws DecodingError.
  static AuthenticationPayload decode(const nlohmann::json& json, const std::string& path = "");
};

}  // namespace Quellora
