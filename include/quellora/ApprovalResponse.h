#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quellora/ApprovalResultData.h"
#include "quellora/Export.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

class KeychainHelper;

// Sends the user's answer to the pushed approval request.
class QUELLORA_API ApprovalResponse {
 public:
  static ApprovalResponse& shared();

  // The device whose vendor identifier the answers carry.
  std::shared_ptr<const platform::DeviceInfo> device() const;
  // The keychain service of the client certificate and the member ids (not used here).
  KeychainHelper keychain() const;

  // Posts the answer ("Approved", "Deny" or any text, unchanged) for `requestId`, the request the
  // user saw ("0" without one). The reply whatever its status code; absent on any failure.
  std::optional<ApprovalResultData> sendApprovalResponse(const std::string& approvalValue,
                                                         std::optional<int64_t> requestId) const;
};

}  // namespace Quellora
