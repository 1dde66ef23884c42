#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The account-authentication request: the host's client ids, the member and the device.
struct QUELLORA_API AuthenticationRequest {
  int64_t clientId = 0;
  int64_t clientGroupId = 0;
  std::string accountNumber;
  std::string deviceId;
  std::string deviceModel;
  std::optional<std::string> fcmToken;  // never sent

  bool operator==(const AuthenticationRequest&) const = default;
  // "fcmToken" left out when absent.
  nlohmann::json encode() const;
  // The first five keys required (integers as JSON numbers); throws DecodingError.
  static AuthenticationRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
