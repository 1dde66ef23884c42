/*
 * Forwards the facade's service calls. Certificate enrolment goes to the CertificateManager
 * singleton, face-mesh upload goes to FaceMeshService, and server calls go to a fresh APIManager
 * made for each call. verify and authenticate first require a server URL; sendApprovalRequest
 * takes one directly and returns only the approval data from the response.
 */
#include "service/ServiceDirectCalls.h"

#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/FaceMeshResponse.h"
#include "quellora/VerificationResponse.h"
#include "service/APIManager.h"
#include "service/CertificateManager.h"
#include "service/FaceMeshService.h"

namespace Quellora {

namespace {
// An absent URL throws APIError::invalidData before any request is built or sent.
const platform::URL& required(const std::optional<platform::URL>& url) {
  if (!url) throw APIError::invalidData();
  return *url;
}
}  // namespace

void ServiceDirectCalls::checkAndGenerateCertificate() { CertificateManager::shared().checkAndGenerateCertificate(); }

std::shared_ptr<VerificationResponse> ServiceDirectCalls::verify(const std::optional<platform::URL>& serverUrl,
                                                                 const VerificationRequest& request) {
  return APIManager().verify(required(serverUrl), request);
}

AuthenticationResponse ServiceDirectCalls::authenticate(const std::optional<platform::URL>& serverUrl,
                                                        const AuthenticationRequest& request) {
  return APIManager().authenticate(required(serverUrl), request);
}

FaceMeshResponse ServiceDirectCalls::uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                                    Environment environment,
                                                    const std::optional<platform::imaging::Image>& faceImage) {
  return FaceMeshService::uploadFaceMesh(key, faceMeshData, environment, faceImage);
}

ApprovalRequestData ServiceDirectCalls::sendApprovalRequest(const platform::URL& serverUrl,
                                                            const ApprovalRequestTestingRequest& request) {
  // Returns only approvalData() from the testing response and drops the rest.
  return APIManager().sendApprovalRequest(serverUrl, request).approvalData();
}

}  // namespace Quellora
