#pragma once

namespace Quellora {

// Asks the service to push a test approval request to this device, for the facade's environment.
class SendApprovalRequest {
 public:
  // True when the service answered with a request id, whatever its success flag; keeps nothing.
  bool send() const;
};

}  // namespace Quellora
