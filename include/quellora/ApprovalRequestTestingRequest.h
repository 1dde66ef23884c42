#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The body of a test approval push.
struct QUELLORA_API ApprovalRequestTestingRequest {
  int64_t clientId = 0;
  int64_t clientGroupId = 0;
  std::string deviceId;
  std::string approvalTitle;
  std::string approvalDescription;
  int64_t timeout = 30;

  bool operator==(const ApprovalRequestTestingRequest&) const = default;
  nlohmann::json encode() const;
  // All six keys required, integers as JSON numbers; throws DecodingError.
  static ApprovalRequestTestingRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
