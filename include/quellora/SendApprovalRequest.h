#pragma once

#include <memory>

#include "quellora/Export.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

class KeychainHelper;

// Asks the service to push a test approval request to this device, for the facade's environment.
class QUELLORA_API SendApprovalRequest {
 public:
  // True when the service answered with a request id, whatever its success flag; keeps nothing.
  bool send() const;

  std::shared_ptr<const platform::DeviceInfo> device() const;
  // The keychain service of the client certificate and the member ids (not used here).
  KeychainHelper keychain() const;
};

}  // namespace Quellora
