#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The user's decision on a pushed authentication challenge.
struct QUELLORA_API AuthenticationDecisionRequest {
  std::optional<int64_t> challengeId;
  std::optional<std::string> userId;
  std::optional<std::string> userResponse;  // "APPROVED" or "DENIED"
  std::optional<std::string> stateToken;
  std::optional<std::string> provider;

  bool operator==(const AuthenticationDecisionRequest&) const = default;
  // The wire body: every value text; a missing challenge id "0", provider "Okta", other texts "".
  std::map<std::string, std::string> toEncodableBody() const;
  // Absent members left out.
  nlohmann::json encode() const;
  // Missing or null keys absent; throws DecodingError for a member of another type.
  static AuthenticationDecisionRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
