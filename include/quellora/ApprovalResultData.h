#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The approval-answer service's reply. Decode only.
struct QUELLORA_API ApprovalResultData {
  int64_t statusCode = 0;
  std::string message;
  int64_t requestId = 0;
  int64_t clientId = 0;
  int64_t clientGroupId = 0;
  std::string responseValue;

  bool operator==(const ApprovalResultData&) const = default;
  // "message" and "responseValue" required texts; the integers lenient (a
  // number or decimal text, else 0). Throws DecodingError.
  static ApprovalResultData decode(const nlohmann::json& json);
};

}  // namespace Quellora
