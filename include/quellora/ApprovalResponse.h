#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quellora/ApprovalResultData.h"

namespace Quellora {

// Sends the user's answer to the pushed approval request.
class ApprovalResponse {
 public:
  static ApprovalResponse& shared();

  // Posts the answer ("Approved", "Deny" or any text, unchanged) for `requestId`, the request the
  // user saw ("0" without one). The reply whatever its status code; absent on any failure.
  std::optional<ApprovalResultData> sendApprovalResponse(const std::string& approvalValue,
                                                         std::optional<int64_t> requestId) const;
};

}  // namespace Quellora
