#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/ApprovalRequestData.h"
#include "quellora/Export.h"

namespace Quellora::platform {
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora {

struct HostResponse;
class KeychainHelper;

// The answer to a test approval push, and the kit's last such answer (shared()).
// Accessors may be called from any thread.
class QUELLORA_API ApprovalRequestTestingResponse {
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
  void setApprovalRequestTestingRequest(const HostResponse& mirror);

  // The device whose vendor identifier the push names: the platform's current device
  // until one is set (setting none goes back to it).
  std::shared_ptr<const platform::DeviceInfo> device() const;
  void setDevice(std::shared_ptr<const platform::DeviceInfo> device);
  // Not used here; by default the keychain service of the client certificate and the member ids.
  KeychainHelper keychain() const;
  void setKeychain(const KeychainHelper& keychain);

  // Asks the service to push a test approval request to device() (environment from the
  // "appEnvironment" user default). True when it answered with a request id, whatever its
  // success flag; the answer is then kept as approvalData. Defined with the approval services.
  bool sendApprovalRequest();

  // "requestId" (JSON integer) and "success" (JSON boolean) required; throws DecodingError.
  static ApprovalRequestTestingResponse decode(const nlohmann::json& json);

 private:
  mutable std::mutex mutex_;
  ApprovalRequestData approvalData_;
  int64_t mirrorStatusCode_ = 0;
  std::optional<std::string> mirrorMessage_;
  std::optional<std::string> mirrorPayload_;
  std::shared_ptr<const platform::DeviceInfo> device_;
  std::shared_ptr<const KeychainHelper> keychain_;
};

}  // namespace Quellora
