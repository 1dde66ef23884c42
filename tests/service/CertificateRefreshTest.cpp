#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "service/APIManager.h"
#include "service/CertificateManager.h"
#include "service/HostResponse.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/RawLoopbackServer.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "testing/reference_service/TestPKI.h"
#include "tests/service/EnrolmentFixture.h"

namespace Quellora {
namespace {

using testing::RawLoopbackServer;
using testing::ScriptedAnswer;
using testing::ReferenceService;
using testing::TestPKI;

const std::string kRefreshLine = " Certificate error detected, attempting to refresh...";

// The device holds a certificate the service does not accept (from another
// authority), so the service refuses it in the handshake.
class CertificateRefreshTest : public testing::EnrolmentFixture {
 protected:
  CertificateRefreshTest() {
    storeClientIdentity(Environment::sandbox, &unknownAuthority);
    TLSSessionManager::shared().clearAndReloadIdentity();
    service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":7})"));
  }

  HostResponse call(bool requiresTLS) {
    return APIManager().makeRequest<HostResponse>(url(kMutualPath), {{"deviceId", "d"}}, requiresTLS, false);
  }

  static void expectRefused(const std::function<void()>& action) {
    try {
      action();
      ADD_FAILURE() << "the refused certificate was accepted";
    } catch (const platform::HTTPError& error) {
      EXPECT_EQ(error.kind(), platform::HTTPError::Kind::clientCertificateRefused) << error.what();
    }
  }

  TestPKI unknownAuthority{"Unknown Authority"};
};

TEST_F(CertificateRefreshTest, ARefusedCertificateIsRefreshedOnceAndTheRequestRepeatedOnce) {
  const auto refused = storedCertificateBytes();
  EXPECT_EQ(call(true).statusCode, 7);

  EXPECT_NE(storedCertificateBytes(), refused);

  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
  const auto calls = requestsTo(kMutualPath);
  ASSERT_EQ(calls.size(), 1u);  // the refused attempt never got past the handshake
  EXPECT_NE(calls[0].clientSubject.find("OU=Development"), std::string::npos) << calls[0].clientSubject;
  EXPECT_EQ(countLogged(kRefreshLine), 1u);
  EXPECT_EQ(countLogged("Certificate and identity regenerated successfully"), 1u);
}

TEST_F(CertificateRefreshTest, ARepeatThatIsRefusedAgainFailsWithoutASecondRefresh) {
  service->serveKitFunctions(unknownAuthority);  // new certificates are refused too

  expectRefused([&] { call(true); });

  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
  EXPECT_TRUE(requestsTo(kMutualPath).empty());
  EXPECT_EQ(countLogged(kRefreshLine), 1u);
}

TEST_F(CertificateRefreshTest, OnlyRequestsWithTheClientCertificateAreRefreshed) {
  auto required = ReferenceService::Configuration{pki.issueServerCertificate(), {pki.rootCertificate()}};
  required.clientCertificates = ReferenceService::ClientCertificates::required;
  TLSSessionManager::shared().resetForTesting();
  service->stop();
  startService(required);

  // The session without client certificate cancels the server's request for one.
  try {
    call(false);
    ADD_FAILURE() << "succeeded without a client certificate";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled);
  }

  EXPECT_TRUE(service->receivedRequests().empty());
  EXPECT_EQ(countLogged(kRefreshLine), 0u);
}

// A refresh enrols first: when that fails, the certificate stored and the
// identity loaded stay, so blocking enrolment cannot leave the device without
// credentials.
TEST_F(CertificateRefreshTest, AFailedRefreshKeepsTheStoredCertificateAndTheLoadedIdentity) {
  ASSERT_TRUE(TLSSessionManager::shared().hasCertificate());
  const auto before = storedCertificateBytes();
  service->script(kLoadCertificate, ScriptedAnswer::json(500, R"({"message":"down"})"));

  expectRefused([&] { call(true); });

  EXPECT_NE(countLogged("Error managing certificates: HTTP error: 500"), 0u);
  EXPECT_EQ(countLogged(" Failed to refresh certificate"), 1u);
  EXPECT_EQ(storedCertificateBytes(), before);
  EXPECT_EQ(storedKeys().size(), 1u);
  EXPECT_TRUE(TLSSessionManager::shared().hasCertificate());
  EXPECT_TRUE(TLSSessionManager::shared().getSession(true)->configuration().clientIdentity.has_value());
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
}

// Anyone on the path can answer the ClientHello with a bad_certificate alert.
// The server never proved itself, so that is a TLS failure: no refresh, and
// the identity stays.
TEST_F(CertificateRefreshTest, AForgedAlertBeforeTheServerIsTrustedRefreshesAndWipesNothing) {
  const auto before = storedCertificateBytes();
  RawLoopbackServer onThePath(RawLoopbackServer::fatalAlert(42));
  const auto forged = platform::URL::parse(onThePath.url("https", kMutualPath)).value();

  try {
    APIManager().makeRequest<HostResponse>(forged, {{"deviceId", "d"}}, true, false);
    ADD_FAILURE() << "the forged alert was taken for an answer";
  } catch (const platform::HTTPError& error) {
    EXPECT_EQ(error.kind(), platform::HTTPError::Kind::tlsFailure) << error.what();
  }

  EXPECT_EQ(onThePath.connections(), 1u);
  EXPECT_EQ(countLogged(kRefreshLine), 0u);
  EXPECT_TRUE(requestsTo(kLoadCertificate).empty());
  EXPECT_EQ(storedCertificateBytes(), before);
  EXPECT_EQ(storedKeys().size(), 1u);
  EXPECT_TRUE(CertificateManager::shared().hasCertificate());
  EXPECT_TRUE(TLSSessionManager::shared().hasCertificate());
}

}  // namespace
}  // namespace Quellora
