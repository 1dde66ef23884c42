#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// An Okta user registration on the host's behalf.
struct OktaRegistrationRequest {
  std::optional<std::string> userId;
  std::optional<std::string> userEmail;
  std::optional<std::string> phoneNumber;
  std::string memberId;

  bool operator==(const OktaRegistrationRequest&) const = default;
  // "memberId" always; the other three only when present, unchanged.
  std::map<std::string, std::string> toEncodableBody() const;
  nlohmann::json encode() const;
  // "memberId" required; throws DecodingError.
  static OktaRegistrationRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
