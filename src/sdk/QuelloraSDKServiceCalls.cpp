// The facade's direct service calls, made through the calls the service layer installs.

#include <exception>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "quellora/AppConstants.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/Error.h"
#include "quellora/FaceMeshResponse.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "sdk/ServiceCalls.h"
#include "sdk/TruncatedId.h"
#include "sdk/Utilities.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "QuelloraSDK";
const std::string kSeparator = "📋 ========================================";
}  // namespace

void QuelloraSDK::setServiceCalls(std::shared_ptr<ServiceCalls> calls) {
  std::lock_guard lock(mutex_);
  serviceCalls_ = std::move(calls);
}

// Each service call fetches the layer through here, so calling one before setServiceCalls throws
// Error; the shared_ptr copy keeps the layer alive for that call even if it is replaced meanwhile.
std::shared_ptr<ServiceCalls> QuelloraSDK::calls() const {
  std::lock_guard lock(mutex_);
  if (!serviceCalls_) throw Error("The service layer is not linked");
  return serviceCalls_;
}

// Returns true on success; any std::exception from the layer is logged and rethrown, so false is
// never returned.
bool QuelloraSDK::ensureCertificateRegistered() {
  logInfo("Ensuring certificate is registered...", kSource);
  try {
    calls()->checkAndGenerateCertificate();
  } catch (const std::exception& error) {
    logError(std::string("❌ Certificate ensure failed: ") + error.what(), kSource);
    throw;
  }
  logInfo("✅ Certificate ensured successfully", kSource);
  return true;
}

std::shared_ptr<VerificationResponse> QuelloraSDK::verify(const VerificationRequest& request) {
  // The URL is built from the current environment at call time, so a later configure changes where
  // following calls go.
  return calls()->verify(Utilities::buildEndpointURL(ServiceTypes::Verification, environment()), request);
}

AuthenticationResponse QuelloraSDK::authenticate(const AuthenticationRequest& request) {
  return calls()->authenticate(Utilities::buildEndpointURL(ServiceTypes::Authentication, environment()), request);
}

FaceMeshResponse QuelloraSDK::uploadFaceMesh(const std::string& key, const std::string& faceMeshData) {
  // Without a face image the layer receives nullopt in its place.
  return calls()->uploadFaceMesh(key, faceMeshData, environment(), std::nullopt);
}

FaceMeshResponse QuelloraSDK::uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                             const platform::imaging::Image& faceImage) {
  return calls()->uploadFaceMesh(key, faceMeshData, environment(), faceImage);
}

QuelloraSDK::ApprovalRequestResult QuelloraSDK::sendApprovalRequest() {
  platform::print(kSeparator);
  platform::print("📋 QuelloraSDK.sendApprovalRequest() STARTED");
  platform::print(kSeparator);
  // A device without a vendor identifier sends an empty device id.
  const std::string deviceId = platform::Services::current().device()->identifierForVendor.value_or("");
  const ApprovalRequestTestingRequest request{AppConstants::clientId(), AppConstants::clientGroupId(), deviceId,
                                              "Test Approval Request",
                                              "This is a test approval request from the iOS SDK."};
  const auto url = Utilities::buildEndpointURL(ServiceTypes::ApprovalRequest, environment());
  // A URL that cannot be built ends the attempt with a failure result before the layer is
  // consulted.
  if (!url) {
    platform::print("❌ Failed to build approval request URL");
    return {false, "Failed to build approval request URL", std::nullopt};
  }
  platform::print("📋 Approval API URL: " + url->absoluteString());
  platform::print("📋 Request: clientId=" + std::to_string(request.clientId) +
                  ", clientGroupId=" + std::to_string(request.clientGroupId));
  // Only a truncated form of the device id is printed.
  platform::print("📋 Device ID: " + truncatedId(deviceId));
  // A std::exception from the layer becomes a failure result carrying its text rather than
  // propagating.
  try {
    const ApprovalRequestData answer = calls()->sendApprovalRequest(*url, request);
    platform::print("✅ Approval request successful!");
    platform::print("   Request ID: " + std::to_string(answer.requestId));
    platform::print(std::string("   Success: ") + (answer.success ? "true" : "false"));
    platform::print(kSeparator);
    // A success result carries the answer's request id; failure results carry none.
    return {true, "Approval request sent successfully", answer.requestId};
  } catch (const std::exception& error) {
    platform::print(std::string("❌ Approval request failed: ") + error.what());
    platform::print(kSeparator);
    return {false, std::string("Approval request failed: ") + error.what(), std::nullopt};
  }
}

}  // namespace Quellora
