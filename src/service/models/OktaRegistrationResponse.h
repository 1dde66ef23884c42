#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The Okta registration service's reply; every member optional.
struct OktaRegistrationResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> userId;
  std::optional<std::string> error;
  std::optional<std::string> details;
  std::optional<std::string> hint;
  std::optional<std::vector<std::string>> missing;

  bool operator==(const OktaRegistrationResponse&) const = default;
  // The status reads "SUCCESS" in any letter case.
  bool isSuccessful() const;
  // On success the message (or a default); otherwise the error, the message or a default.
  std::string resultMessage() const;

  // Missing or null keys absent; throws DecodingError for a member of another type.
  static OktaRegistrationResponse decode(const nlohmann::json& json);
  // Present members only.
  nlohmann::json encode() const;
};

}  // namespace Quellora
