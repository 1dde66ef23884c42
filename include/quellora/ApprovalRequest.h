#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The answer to a pushed approval request.
struct QUELLORA_API ApprovalRequest {
  std::optional<int64_t> clientId;
  std::optional<int64_t> clientGroupId;
  std::optional<std::string> deviceId;
  std::optional<int64_t> requestId;
  std::optional<std::string> responseValue;

  bool operator==(const ApprovalRequest&) const = default;
  // The wire body: every value text; missing ids "1" (client, group) or "0" (request), missing texts "".
  std::map<std::string, std::string> toEncodableBody() const;
  // Absent members left out.
  nlohmann::json encode() const;
  // Missing or null keys absent; throws DecodingError for a member of another type.
  static ApprovalRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
