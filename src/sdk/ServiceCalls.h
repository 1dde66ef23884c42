#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/imaging/Image.h"
#include "quellora/ApprovalRequestData.h"
#include "quellora/Environment.h"

namespace Quellora {

struct VerificationRequest;
class VerificationResponse;
struct AuthenticationRequest;
class AuthenticationResponse;
struct FaceMeshResponse;
struct ApprovalRequestTestingRequest;

// The service calls behind the facade's direct operations. The service layer
// provides them (installed with its transport start-up); an absent URL fails
// with the service client's invalidData error before anything is sent.
class ServiceCalls {
 public:
  virtual ~ServiceCalls() = default;
  // Returns once a client certificate and key are stored for the current environment; throws on failure.
  virtual void checkAndGenerateCertificate() = 0;
  virtual std::shared_ptr<VerificationResponse> verify(const std::optional<platform::URL>& serverUrl,
                                                       const VerificationRequest& request) = 0;
  virtual AuthenticationResponse authenticate(const std::optional<platform::URL>& serverUrl,
                                              const AuthenticationRequest& request) = 0;
  virtual FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                          Environment environment,
                                          const std::optional<platform::imaging::Image>& faceImage) = 0;
  virtual ApprovalRequestData sendApprovalRequest(const platform::URL& serverUrl,
                                                  const ApprovalRequestTestingRequest& request) = 0;
};

}  // namespace Quellora
