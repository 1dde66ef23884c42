#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The request id and success flag of a test push's answer.
struct QUELLORA_API ApprovalRequestData {
  int64_t requestId = 0;
  bool success = false;

  bool operator==(const ApprovalRequestData&) const = default;
  nlohmann::json encode() const;
  // "requestId" (JSON integer) and "success" (JSON boolean) required; throws DecodingError.
  static ApprovalRequestData decode(const nlohmann::json& json);
};

}  // namespace Quellora
