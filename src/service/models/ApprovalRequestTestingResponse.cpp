#include "quellora/ApprovalRequestTestingResponse.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "service/HostResponse.h"

namespace Quellora {

ApprovalRequestTestingResponse& ApprovalRequestTestingResponse::shared() {
  static auto* instance = new ApprovalRequestTestingResponse();
  return *instance;
}

ApprovalRequestTestingResponse::ApprovalRequestTestingResponse(const ApprovalRequestTestingResponse& other) {
  *this = other;
}

ApprovalRequestTestingResponse& ApprovalRequestTestingResponse::operator=(const ApprovalRequestTestingResponse& other) {
  if (this == &other) return *this;
  const std::scoped_lock lock(mutex_, other.mutex_);
  approvalData_ = other.approvalData_;
  decoded_ = other.decoded_;
  return *this;
}

ApprovalRequestData ApprovalRequestTestingResponse::approvalData() const {
  std::lock_guard lock(mutex_);
  return approvalData_;
}

void ApprovalRequestTestingResponse::setApprovalData(ApprovalRequestData data) {
  std::lock_guard lock(mutex_);
  approvalData_ = data;
}

HostResponse ApprovalRequestTestingResponse::approvalRequestTestingRequest() const {
  std::lock_guard lock(mutex_);
  if (!decoded_) return HostResponse{};
  return HostResponse{200, approvalData_.success ? "Success" : "Failed", std::nullopt};
}

ApprovalRequestTestingResponse ApprovalRequestTestingResponse::decode(const nlohmann::json& json) {
  platform::print("Starting ApprovalRequestTestingResponse decode");
  const ApprovalRequestData data = ApprovalRequestData::decode(json);
  platform::print("Decoded values - requestId: " + std::to_string(data.requestId) +
                  ", success: " + (data.success ? "true" : "false"));
  ApprovalRequestTestingResponse response;
  response.approvalData_ = data;
  response.decoded_ = true;
  return response;
}

}  // namespace Quellora
