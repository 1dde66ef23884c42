#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/models/OktaRegistrationResponse.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

// Registers a verified member as an Okta user. Its log shows ids truncated and
// the e-mail address and phone number only as present or nil.
class OktaRegistrationManager {
 public:
  static OktaRegistrationManager& shared();

  std::shared_ptr<const platform::DeviceInfo> device() const;

  // Always a response: the service's reply (successful or not), or a "FAILURE"
  // with "Invalid endpoint configuration" or "Network error: " and the cause.
  OktaRegistrationResponse registerOktaUser(const std::optional<std::string>& userId,
                                            const std::optional<std::string>& userEmail,
                                            const std::optional<std::string>& phoneNumber,
                                            const std::string& memberId) const;
};

}  // namespace Quellora
