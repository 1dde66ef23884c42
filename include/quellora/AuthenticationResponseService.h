#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quellora/AuthenticationDecisionResultData.h"

namespace Quellora {

// Sends the user's decision on the pushed authentication request.
class AuthenticationResponseService {
 public:
  static AuthenticationResponseService& shared();

  // "Approved" (exactly) sends "APPROVED", anything else "DENIED", for `requestId`, the request
  // the user saw ("0" without one). The member is the one enrolled for the facade's
  // environment, else the host's "accountNumber" user default; without either nothing is sent.
  // The acknowledgement, or absent on any failure.
  std::optional<AuthenticationDecisionResultData> sendAuthenticationResponse(
      const std::string& authenticationValue, std::optional<int64_t> requestId) const;
};

}  // namespace Quellora
