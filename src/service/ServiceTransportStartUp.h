#pragma once

#include "quellora/QuelloraSDK.h"

namespace Quellora {

// The transport start-up configure() runs: reloads the TLS identity of the new
// environment, then enrols the client certificate in the background. Programs
// linking the service library get it installed before main() (a link option
// of the library keeps the installing object in every link); tests that reset
// the facade install it again with install().
class ServiceTransportStartUp final : public TransportStartUp {
 public:
  // Makes the facade run this start-up and its direct calls go to the service layer.
  static void install();

  void clearAndReloadIdentity() override;
  void startCertificateEnrolment() override;
};

}  // namespace Quellora
