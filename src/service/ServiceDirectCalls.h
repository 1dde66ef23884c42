#pragma once

#include "sdk/ServiceCalls.h"

namespace Quellora {

// The facade's direct calls on the service client, the certificate manager and
// the face-mesh service. Installed with the transport start-up.
class ServiceDirectCalls final : public ServiceCalls {
 public:
  void checkAndGenerateCertificate() override;
  std::shared_ptr<VerificationResponse> verify(const std::optional<platform::URL>& serverUrl,
                                               const VerificationRequest& request) override;
  AuthenticationResponse authenticate(const std::optional<platform::URL>& serverUrl,
                                      const AuthenticationRequest& request) override;
  FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData, Environment environment,
                                  const std::optional<platform::imaging::Image>& faceImage) override;
  ApprovalRequestData sendApprovalRequest(const platform::URL& serverUrl,
                                          const ApprovalRequestTestingRequest& request) override;
};

}  // namespace Quellora
