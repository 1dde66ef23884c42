/*
 * Checks that configuring the SDK after ServiceTransportStartUp::install starts client certificate
 * enrolment in the background, loads a stored identity at once, and leaves a failed enrolment for
 * the next caller to retry. The fixture replaces the global queue with a serial queue, so
 * waitForBackgroundWork, which runs an empty block synchronously on that queue, returns only after
 * all work queued before it has finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/QuelloraSDK.h"
#include "service/APIManager.h"
#include "service/CertificateManager.h"
#include "service/HostResponse.h"
#include "service/ServiceTransportStartUp.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "tests/service/EnrolmentFixture.h"

namespace Quellora {
namespace {

using testing::ScriptedAnswer;

// configure() with the service's start-up, its background work on a serial
// queue the test can wait for.
class ServiceTransportStartUpTest : public testing::EnrolmentFixture {
 protected:
  // The serial queue has to be the global queue before install and configure run, so the
  // background work they start lands where the test can wait for it.
  ServiceTransportStartUpTest() {
    auto& current = platform::Services::current();
    background = platform::SerialQueue::create("background", current.clock());
    current.setGlobalQueue(background);
    ServiceTransportStartUp::install();
  }

  void configure() {
    QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "quellora.test",
                                    service->registrationBaseURL(), "quellora.test", 1, 2, true);
  }
  void waitForBackgroundWork() const {
    // The empty synchronous block acts as a barrier: on a serial queue it runs only after
    // everything queued ahead of it.
    background->sync([] {});
  }

  std::shared_ptr<platform::SerialQueue> background;
};

TEST_F(ServiceTransportStartUpTest, ConfigureEnrolsInTheBackgroundForMutualTLS) {
  configure();
  waitForBackgroundWork();

  // Exactly one enrolment request reached the service, and the certificate manager now holds the
  // certificate it returned.
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
  EXPECT_TRUE(CertificateManager::shared().hasCertificate());
  service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":3})"));
  // The mutual-TLS request succeeding shows that the enrolled identity is what the transport uses.
  EXPECT_EQ(APIManager().makeRequest<HostResponse>(url(kMutualPath), {{"a", 1}}, true, false).statusCode, 3);

  configure();  // enrolled already: the identity is reloaded and nothing is sent
  waitForBackgroundWork();
  EXPECT_TRUE(TLSSessionManager::shared().hasCertificate());
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
}

TEST_F(ServiceTransportStartUpTest, ConfigureLoadsAStoredIdentityAtOnce) {
  storeClientIdentity();
  configure();
  // Checked before waiting on the queue, so the stored identity must have been loaded during
  // configure itself, not by background work.
  EXPECT_TRUE(TLSSessionManager::shared().hasCertificate());
  waitForBackgroundWork();
  // With an identity already stored, the background work sends nothing to the service.
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(ServiceTransportStartUpTest, AFailedBackgroundEnrolmentLeavesTheNextCallerToEnrol) {
  // scriptOnce fails only the first enrolment with a 500; later requests get the service's usual
  // answer.
  service->scriptOnce(kLoadCertificate, ScriptedAnswer::json(500, R"({"message":"down"})"));
  configure();
  waitForBackgroundWork();
  EXPECT_FALSE(CertificateManager::shared().hasCertificate());

  CertificateManager::shared().checkAndGenerateCertificate();
  // Two requests in total: the failed background one and this caller's retry, which succeeds.
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 2u);
  EXPECT_TRUE(CertificateManager::shared().hasCertificate());
}

}  // namespace
}  // namespace Quellora
