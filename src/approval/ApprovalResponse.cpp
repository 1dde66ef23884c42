/*
 * Sends the member's answer to an approval request through one process-wide instance. The request
 * pairs the client ids and this device's vendor id with the answer and an optional request id. The
 * endpoint comes from HostSettings, so it follows the "appEnvironment" user default rather than
 * the facade's environment.
 */
#include "quellora/ApprovalResponse.h"

#include <exception>

#include "approval/HostSettings.h"
#include "platform/foundation/Console.h"
#include "quellora/AppConstants.h"
#include "quellora/ApprovalRequest.h"
#include "service/APIManager.h"
#include "service/KeychainHelper.h"

namespace Quellora {

ApprovalResponse& ApprovalResponse::shared() {
  static auto* instance = new ApprovalResponse();
  return *instance;
}

std::shared_ptr<const platform::DeviceInfo> ApprovalResponse::device() const { return HostSettings::device(); }

KeychainHelper ApprovalResponse::keychain() const { return HostSettings::memberKeychain(); }

std::optional<ApprovalResultData> ApprovalResponse::sendApprovalResponse(const std::string& approvalValue,
                                                                       std::optional<int64_t> requestId) const {
  // When the device has no vendor id, deviceId() is "" and the request is still sent.
  const ApprovalRequest request{AppConstants::clientId(), AppConstants::clientGroupId(), HostSettings::deviceId(),
                                requestId, approvalValue};
  // A missing endpoint (answerEndpoint throws APIError::invalidData) and a failed call both end as
  // absent, with only the error's description printed.
  try {
    const platform::URL url = HostSettings::answerEndpoint(
        ServiceTypes::ApprovalResponse, "Error building Approval Response endpoint url",
        "Approval Request Service EndPoint Url: ");
    return APIManager().approval(url, request);
  } catch (const std::exception& error) {
    platform::print(std::string("Approval error: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace Quellora
