#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/ApprovalRequestData.h"

namespace Quellora {

struct HostResponse;

// The answer to a test approval push, and the kit's last such answer (shared()).
// Accessors may be called from any thread.
class ApprovalRequestTestingResponse {
 public:
  // The process-wide instance, made on first use and never released.
  static ApprovalRequestTestingResponse& shared();

  ApprovalRequestTestingResponse() = default;
  ApprovalRequestTestingResponse(const ApprovalRequestTestingResponse& other);
  ApprovalRequestTestingResponse& operator=(const ApprovalRequestTestingResponse& other);

  ApprovalRequestData approvalData() const;
  void setApprovalData(ApprovalRequestData data);
  // Mirrors the answer: status code 200 and "Success" or "Failed" once decoded; status 0 before.
  HostResponse approvalRequestTestingRequest() const;

  // Asks the service to push a test approval request to this device (environment from the
  // "appEnvironment" user default). True when it answered with a request id, whatever its
  // success flag; the answer is then kept as approvalData. Defined with the approval services.
  bool sendApprovalRequest();

  // "requestId" (JSON integer) and "success" (JSON boolean) required; throws DecodingError.
  static ApprovalRequestTestingResponse decode(const nlohmann::json& json);

 private:
  mutable std::mutex mutex_;
  ApprovalRequestData approvalData_;
  bool decoded_ = false;
};

}  // namespace Quellora
