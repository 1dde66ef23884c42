#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quellora/AuthenticationDecisionResultData.h"
#include "quellora/Environment.h"
#include "quellora/Export.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

class KeychainHelper;

// Sends the user's decision on the pushed authentication request.
class QUELLORA_API AuthenticationResponseService {
 public:
  static AuthenticationResponseService& shared();

  std::shared_ptr<const platform::DeviceInfo> device() const;
  // The keychain service of the client certificate and the member ids.
  KeychainHelper keychain() const;
  // The host's "appEnvironment" user default (Sandbox when absent or unknown), whose endpoint is used.
  Environment appEnvironment() const;
  void setAppEnvironment(Environment environment) const;
  // The host's "accountNumber" user default ("" when absent): the member when none is enrolled.
  std::string accountNumber() const;
  void setAccountNumber(const std::string& accountNumber) const;

  // "Approved" (exactly) sends "APPROVED", anything else "DENIED", for `requestId`, the request
  // the user saw ("0" without one). The member is the one enrolled for the facade's
  // environment, else the host's "accountNumber" user default; without either nothing is sent.
  // The acknowledgement, or absent on any failure.
  std::optional<AuthenticationDecisionResultData> sendAuthenticationResponse(
      const std::string& authenticationValue, std::optional<int64_t> requestId) const;
};

}  // namespace Quellora
