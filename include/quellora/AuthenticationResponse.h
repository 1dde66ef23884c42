#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The authentication reply {"authentication_data": {"statusCode", "message", "payload"}},
// whose payload text is a JSON array of accounts; also the kit's authentication state.
class AuthenticationResponse {
 public:
  struct AuthenticationData {
    int64_t statusCode = 0;
    std::string message;
    std::string payload;
    bool operator==(const AuthenticationData&) const = default;
  };

  // The process-wide instance, made on first use and never released.
  static AuthenticationResponse& shared();

  AuthenticationResponse();

  // Demo mode, kept in the host's user defaults under "isDemoMode" (false when absent).
  bool isDemoMode() const;
  void setIsDemoMode(bool value);

  const AuthenticationData& authenticationData() const { return authenticationData_; }

  // The device's system version when this was made.
  std::string currentVersion;
  bool isAccountActive = false;
  std::optional<std::string> registrationToken;

  // Strict: every key required with its JSON type; throws DecodingError.
  static AuthenticationResponse decode(const nlohmann::json& json);

 private:
  AuthenticationData authenticationData_;
};

}  // namespace Quellora
