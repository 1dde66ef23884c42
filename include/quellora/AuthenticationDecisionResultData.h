#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The authentication-decision service's acknowledgement. Decode only.
struct QUELLORA_API AuthenticationDecisionResultData {
  std::string status;
  std::string message;
  int64_t challengeId = 0;
  std::string userId;
  std::string userResponse;

  bool operator==(const AuthenticationDecisionResultData&) const = default;
  // Lenient: a missing or mistyped member gives "" or 0 (the challenge id may
  // be decimal text). Throws DecodingError only when the reply is no object.
  static AuthenticationDecisionResultData decode(const nlohmann::json& json);
};

}  // namespace Quellora
