#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

// The authentication reply {"authentication_data": {"statusCode", "message", "payload"}},
// whose payload text is a JSON array of accounts; also the kit's authentication state.
class QUELLORA_API AuthenticationResponse {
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
  AuthenticationResponse(const AuthenticationResponse& other)
      : currentVersion(other.currentVersion),
        isAccountActive(other.isAccountActive),
        authenticationData_(other.authenticationData_),
        registrationToken_(other.registrationToken()) {}
  AuthenticationResponse& operator=(const AuthenticationResponse& other) {
    if (this == &other) return *this;
    currentVersion = other.currentVersion;
    isAccountActive = other.isAccountActive;
    authenticationData_ = other.authenticationData_;
    setRegistrationToken(other.registrationToken());
    return *this;
  }

  // The stored demo flag, the host's user default "isDemoMode" (false when absent or not a
  // boolean); it counts only when QuelloraSDK::isDemoModeInEffect() agrees.
  // The device whose vendor identifier and model the request carries.
  std::shared_ptr<const platform::DeviceInfo> device() const;
  bool isDemoMode() const;
  void setIsDemoMode(bool value);

  const AuthenticationData& authenticationData() const { return authenticationData_; }

  // The device's system version when this was made.
  std::string currentVersion;
  bool isAccountActive = false;
  // The push token found by the last authenticateAccount(); safe from any thread.
  std::optional<std::string> registrationToken() const {
    std::lock_guard lock(tokenMutex_);
    return registrationToken_;
  }
  void setRegistrationToken(std::optional<std::string> token) {
    std::lock_guard lock(tokenMutex_);
    registrationToken_ = std::move(token);
  }

  // Whether the member enrolled for the facade's environment holds an active
  // account. True at once in demo mode (the "isDemoMode" user default, honoured
  // only when the host allows demo mode). False without an enrolled member (no
  // call) and on any failure; the member id is deleted only when the service
  // refuses the member (envelope status 401, 403 or 404). Defined with the
  // approval services.
  bool authenticateAccount();

  // Strict: every key required with its JSON type; throws DecodingError.
  static AuthenticationResponse decode(const nlohmann::json& json);

 private:
  AuthenticationData authenticationData_;
  mutable std::mutex tokenMutex_;
  std::optional<std::string> registrationToken_;
};

}  // namespace Quellora
