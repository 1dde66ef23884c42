/*
 * Installs this start-up and the direct service calls into the facade, forwards the identity
 * reload to the TLSSessionManager singleton, and runs certificate enrolment as a background task.
 */
#include "service/ServiceTransportStartUp.h"

#include <memory>

#include "platform/Task.h"
#include "platform/foundation/Console.h"
#include "service/CertificateManager.h"
#include "service/ServiceDirectCalls.h"
#include "service/TLSSessionManager.h"

namespace Quellora {

void ServiceTransportStartUp::install() {
  QuelloraSDK::shared().setTransportStartUp(std::make_shared<ServiceTransportStartUp>());
  QuelloraSDK::shared().setServiceCalls(std::make_shared<ServiceDirectCalls>());
}

void ServiceTransportStartUp::clearAndReloadIdentity() { TLSSessionManager::shared().clearAndReloadIdentity(); }

// Returns at once; enrolment runs on a task, and any std::exception it throws is printed instead
// of propagating.
void ServiceTransportStartUp::startCertificateEnrolment() {
  platform::Task::run([] {
    platform::print("[QuelloraSDK] Attempting to call CertificateManager.shared.checkAndGenerateCertificate()");
    try {
      CertificateManager::shared().checkAndGenerateCertificate();
      platform::print("[QuelloraSDK] CertificateManager.checkAndGenerateCertificate completed successfully");
    } catch (const std::exception& error) {
      platform::print(std::string("[QuelloraSDK] CertificateManager.checkAndGenerateCertificate failed: ") +
                      error.what());
    }
  });
}

}  // namespace Quellora

// Referenced by the library's link option, so every program linking the
// library keeps this object and its installer runs at start-up.
extern "C" {
extern const int quellora_service_transport_start_up;
// Initialising this constant during static initialisation runs install() once per program.
const int quellora_service_transport_start_up = [] {
  Quellora::ServiceTransportStartUp::install();
  return 1;
}();
}
