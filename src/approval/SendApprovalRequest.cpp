// The test approval push, kept (ApprovalRequestTestingResponse) or not (SendApprovalRequest).

#include "quellora/SendApprovalRequest.h"

#include <exception>
#include <optional>

#include "approval/HostSettings.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "quellora/AppConstants.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/Utilities.h"
#include "service/APIManager.h"

namespace Quellora {

namespace {
// The service's answer; absent on any failure.
std::optional<ApprovalRequestData> requestTestPush(Environment environment, const platform::DeviceInfo& device) {
  // The title and description are fixed test texts, and the device id is "" when the device has no
  // vendor id.
  const ApprovalRequestTestingRequest request{AppConstants::clientId(), AppConstants::clientGroupId(),
                                              device.identifierForVendor.value_or(""), "Approval Request",
                                              "This is a test approval request."};
  const auto url = Utilities::buildEndpointURL(ServiceTypes::ApprovalRequest, environment);
  if (!url) {
    platform::print("Failed to build URL");
    return std::nullopt;
  }
  try {
    // Only the approval data part of the reply is kept; its requestId is printed.
    const ApprovalRequestData answer = APIManager().sendApprovalRequest(*url, request).approvalData();
    platform::print("Received requestId: " + std::to_string(answer.requestId));
    return answer;
  } catch (const std::exception& error) {
    platform::print(std::string("Approval request failed: ") + error.what());
    return std::nullopt;
  }
}
}  // namespace

std::shared_ptr<const platform::DeviceInfo> SendApprovalRequest::device() const { return HostSettings::device(); }

KeychainHelper SendApprovalRequest::keychain() const { return HostSettings::memberKeychain(); }

bool ApprovalRequestTestingResponse::sendApprovalRequest() {
  // The "appEnvironment" user default chooses the endpoint, and the data is stored only on
  // success, so a failure leaves the previous approval data in place.
  const auto answer = requestTestPush(HostSettings::appEnvironment(), *device());
  if (answer) setApprovalData(*answer);
  return answer.has_value();
}

bool SendApprovalRequest::send() const {
  // The facade's environment chooses the endpoint here, and the answer is dropped; only whether
  // one came back is reported.
  return requestTestPush(QuelloraSDK::shared().environment(), *device()).has_value();
}

}  // namespace Quellora
