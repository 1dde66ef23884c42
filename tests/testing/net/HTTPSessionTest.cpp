/*
 * Tests HTTPSession against a local ReferenceService over TLS: round trips of methods, headers,
 * bodies and statuses, connection reuse, the server trust hook, client certificates, cancellation,
 * time-outs and refusal of bad input. TrustRecorder acts as the trust hook and records each
 * ServerTrust it is asked about, so a test can count connections and see the host and chain.
 * failureKind turns the HTTPError of a failed send into its kind. Tests that hold answers with
 * delayed(kHeld) use waitForRequests until the request has reached the service, then act, then
 * call releaseHeldAnswers so the held answers end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "testing/reference_service/RawLoopbackServer.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

namespace Quellora::platform {
namespace {

using namespace std::chrono_literals;
using testing::RawLoopbackServer;
using testing::ReferenceService;
using testing::ScriptedAnswer;
using testing::TestCredential;
using testing::TestPKI;
using Kind = HTTPError::Kind;

constexpr auto kWait = 20s;        // upper bound for things that happen at once
constexpr auto kHeld = 60s;        // a server-side delay that is always cut short by the test
const std::string kEcho = "echo";  // not a mutual-TLS path

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

// Records every trust decision the session asks for and answers with `accept`.
struct TrustRecorder {
  bool accept = true;
  std::mutex mutex;
  std::vector<ServerTrust> seen;

  ServerTrustHook hook() {
    return [this](const ServerTrust& trust) {
      std::lock_guard lock(mutex);
      seen.push_back(trust);
      // The value of accept at the moment of each call decides; a test sets it before creating its
      // session.
      return accept;
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
};

std::shared_ptr<HTTPSession> sessionWith(ServerTrustHook hook, std::optional<ClientIdentity> identity = std::nullopt) {
  HTTPSessionConfiguration configuration;
  configuration.serverTrust = std::move(hook);
  configuration.clientIdentity = std::move(identity);
  return HTTPSession::create(std::move(configuration));
}

// Accepts every server, for tests that are not about trust.
bool trustAll(const ServerTrust&) { return true; }

// When the send succeeds, the test is marked failed and other is returned, so a success can never
// pass as the expected failure, even where other is the expected kind.
Kind failureKind(HTTPSession& session, const HTTPRequest& request, std::stop_token cancellation = {}) {
  try {
    session.send(request, std::move(cancellation));
  } catch (const HTTPError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the request to " << request.url << " did not fail";
  return Kind::other;
}

class HTTPSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { service_.start(); }

  // Every fixture session answers trust through trust_, so trust_.count() tells how many
  // connections were judged.
  std::shared_ptr<HTTPSession> session(std::optional<ClientIdentity> identity = std::nullopt) {
    return sessionWith(trust_.hook(), std::move(identity));
  }

  HTTPRequest get(const std::string& path) { return HTTPRequest{"GET", service_.url(path), {}, {}, {}}; }

  TestPKI pki_;
  ReferenceService service_{pki_};
  TrustRecorder trust_;
};

TEST_F(HTTPSessionTest, RoundTripsMethodHeadersBodyAndStatus) {
  struct Case {
    std::string method;
    std::string body;
    ScriptedAnswer answer;
  };
  ScriptedAnswer created = ScriptedAnswer::json(201, R"({"id":7})");
  created.headers = {{"X-Request-Id", "abc"}};
  const std::vector<Case> cases = {
      {"GET", "", ScriptedAnswer::json(200, R"({"ok":true})")},
      {"POST", R"({"deviceId":"d-1"})", created},
      {"POST", "", ScriptedAnswer::json(500, R"({"message":"boom"})")},
      {"PUT", "x=1", ScriptedAnswer::json(204, "")},
      {"DELETE", "", ScriptedAnswer::json(404, "{}")},
  };
  auto client = session();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.method + " " + std::to_string(c.answer.status));
    // Re-scripting the same path before each send gives every case its own answer.
    service_.script(kEcho, c.answer);
    // The index in the query and in X-Trace ties each logged request to its case.
    HTTPRequest request{c.method, service_.url(kEcho) + "?clientId=12&n=" + std::to_string(i),
                        {{"Content-Type", "application/json"}, {"X-Trace", "t" + std::to_string(i)}},
                        bytes(c.body), {}};
    HTTPResponse response = client->send(request);

    EXPECT_EQ(response.status, c.answer.status);
    EXPECT_EQ(text(response.body), c.answer.body);
    // Every case is scripted through ScriptedAnswer::json, and the lower-case name must still find
    // its content type.
    EXPECT_EQ(response.header("content-type"), "application/json");
    EXPECT_EQ(response.url, request.url);
    for (const auto& [name, value] : c.answer.headers) EXPECT_EQ(response.header(name), value);

    auto log = service_.receivedRequests();
    // The log keeps every request, so after case i it holds i + 1.
    ASSERT_EQ(log.size(), i + 1);
    const auto& received = log.back();
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.path, "/" + kEcho);
    EXPECT_EQ(received.query, "clientId=12&n=" + std::to_string(i));
    EXPECT_EQ(received.body, c.body);
    EXPECT_EQ(received.header("X-Trace"), "t" + std::to_string(i));
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    // No Expect header may reach the server, whatever the method or body.
    EXPECT_EQ(received.header("Expect"), "");
  }
}

TEST_F(HTTPSessionTest, ReusesOneConnectionPerHostSoTheHookRunsOncePerConnection) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}"));
  auto client = session();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client->send(get(kEcho)).status, 200);
  // Three requests over one reused connection ask the hook only once.
  EXPECT_EQ(trust_.count(), 1u);
  EXPECT_EQ(service_.receivedRequests().size(), 3u);
}

TEST_F(HTTPSessionTest, EveryNewConnectionIsJudgedByTheHookWithoutSessionResumption) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}"));
  auto client = session();
  // The service closes a connection after five requests, so the sixth needs a new one.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(client->send(get(kEcho)).status, 200);
  // Five requests on the first connection and one on the second make two connections and two
  // judgements.
  EXPECT_EQ(trust_.count(), 2u);
}

TEST(HTTPSessionTrust, HookSeesTheHostAndTheChainAsPresentedLeafFirst) {
  TestPKI pki;
  for (bool includeRoot : {true, false}) {
    SCOPED_TRACE(includeRoot ? "leaf, intermediate, root" : "leaf, intermediate");
    TestPKI::ServerOptions options;
    // Whether the service's chain also carries the root, which gives three certificates or two.
    options.includeRoot = includeRoot;
    TestCredential credential = pki.issueServerCertificate(options);
    ReferenceService service({credential, {pki.rootCertificate()}});
    service.start();
    service.script(kEcho, ScriptedAnswer::json(200, "{}"));
    TrustRecorder trust;
    auto client = sessionWith(trust.hook());

    EXPECT_EQ(client->send({"GET", service.url(kEcho), {}, {}, {}}).status, 200);
    ASSERT_EQ(trust.count(), 1u);
    // host is the one in the URL, so the same service reached by address below shows 127.0.0.1.
    EXPECT_EQ(trust.seen[0].host, "localhost");
    // The chain reaches the hook exactly as the server sent it, leaf first.
    EXPECT_EQ(trust.seen[0].certificateChain, credential.chain);
    EXPECT_EQ(trust.seen[0].certificateChain.size(), includeRoot ? 3u : 2u);

    // A new session opens its own connection, so the hook is asked a second time.
    auto byAddress = sessionWith(trust.hook());
    EXPECT_EQ(byAddress->send({"GET", "https://127.0.0.1:" + std::to_string(service.port()) + "/" + kEcho, {}, {}, {}})
                  .status,
              200);
    ASSERT_EQ(trust.count(), 2u);
    EXPECT_EQ(trust.seen[1].host, "127.0.0.1");
  }
}

TEST(HTTPSessionTrust, HookSeesAnExpiredServerCertificateAndDecidesAlone) {
  TestPKI pki;
  TestPKI::ServerOptions options;
  options.validity = testing::CertificateValidity::expired();
  TestCredential expired = pki.issueServerCertificate(options);
  ReferenceService service({expired, {pki.rootCertificate()}});
  service.start();
  service.script(kEcho, ScriptedAnswer::json(200, "{}"));
  TrustRecorder trust;
  auto client = sessionWith(trust.hook());

  EXPECT_EQ(client->send({"GET", service.url(kEcho), {}, {}, {}}).status, 200);
  // The hook is still asked about the expired leaf, and its yes is enough for the request to
  // succeed.
  ASSERT_EQ(trust.count(), 1u);
  EXPECT_EQ(trust.seen[0].certificateChain.front(), expired.leaf());
}

TEST_F(HTTPSessionTest, RefusedServerGetsNoRequestBytes) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}"));
  trust_.accept = false;
  auto client = session();
  // A body the server must never see once the hook refuses.
  HTTPRequest request{"POST", service_.url(kEcho), {}, bytes(R"({"secret":"s"})"), {}};
  try {
    client->send(request);
    FAIL() << "a refused server was used";
  } catch (const HTTPError& error) {
    EXPECT_EQ(error.kind(), Kind::serverTrustRefused);
    EXPECT_TRUE(error.isTLSFailure());
    // The refusal is reported as a TLS failure with a nonzero transport code.
    EXPECT_NE(error.transportCode(), 0);
  }
  EXPECT_EQ(trust_.count(), 1u);
  // The log is empty because the handshake ended before any request bytes were sent.
  EXPECT_TRUE(service_.receivedRequests().empty());
}

TEST_F(HTTPSessionTest, HookThatThrowsRefusesTheServer) {
  // A hook that throws counts as a refusal instead of letting the exception out of send.
  auto client = sessionWith([](const ServerTrust&) -> bool { throw std::runtime_error("x"); });
  EXPECT_EQ(failureKind(*client, get(kEcho)), Kind::serverTrustRefused);
  EXPECT_TRUE(service_.receivedRequests().empty());
}

TEST_F(HTTPSessionTest, WithoutAHookTheSystemStoreDecidesAndDoesNotKnowTheTestCA) {
  auto client = HTTPSession::create();
  // Without a hook the system trust store decides, and it lacks the test root, so the server is
  // refused.
  EXPECT_EQ(failureKind(*client, get(kEcho)), Kind::serverTrustRefused);
  EXPECT_TRUE(service_.receivedRequests().empty());
}

TEST_F(HTTPSessionTest, ClientIdentityInMemoryIsPresentedToAMutualTLSEndpoint) {
  service_.script("auth/api/auth", ScriptedAnswer::json(200, R"({"ok":true})"));
  TestCredential device = pki_.issueClientCertificate("device-1");
  // The identity built from PEM must reach this path, where the service records whether a
  // certificate came and its subject.
  auto client = session(ClientIdentity::fromPEM(device.chainPEM(), device.privateKeyPEM()));

  HTTPResponse response = client->send({"POST", service_.url("auth/api/auth"), {}, bytes("{}"), {}});
  EXPECT_EQ(response.status, 200);
  auto log = service_.receivedRequests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].clientCertificatePresented);
  // The subject must contain the common name the PKI issued it to.
  EXPECT_NE(log[0].clientSubject.find("CN=device-1"), std::string::npos);
}

TEST_F(HTTPSessionTest, MutualTLSEndpointWithoutIdentityAnswersForbidden) {
  auto client = session();
  HTTPResponse response = client->send({"POST", service_.url("auth/api/auth"), {}, bytes("{}"), {}});
  // Without an identity, the handshake still completes and the request is answered 403 at the HTTP
  // level rather than refused in TLS.
  EXPECT_EQ(response.status, 403);
  ASSERT_EQ(service_.receivedRequests().size(), 1u);
  EXPECT_FALSE(service_.receivedRequests()[0].clientCertificatePresented);
}

TEST(HTTPSessionClientCertificate, RefusalsInTheHandshakeAreClientCertificateFailures) {
  TestPKI pki;
  TestPKI stranger("Stranger");
  TestCredential foreign = stranger.issueClientCertificate("intruder");
  TestCredential expired = pki.issueClientCertificate("old", testing::CertificateValidity::expired());
  struct Case {
    const char* name;
    ReferenceService::ClientCertificates policy;
    std::optional<TestCredential> identity;
    bool tls12 = false;
  };
  // Each case must be refused during the handshake: no certificate where one is required, one from
  // a foreign authority, or an expired one, two of them over TLS 1.2.
  const std::vector<Case> cases = {
      {"required, none", ReferenceService::ClientCertificates::required, std::nullopt},
      {"required, unknown CA", ReferenceService::ClientCertificates::required, foreign},
      {"per path, unknown CA", ReferenceService::ClientCertificates::perPath, foreign},
      {"required, expired", ReferenceService::ClientCertificates::required, expired},
      {"TLS 1.2, required, none", ReferenceService::ClientCertificates::required, std::nullopt, true},
      {"TLS 1.2, per path, unknown CA", ReferenceService::ClientCertificates::perPath, foreign, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own service, with a fresh server certificate and the case's policy.
    ReferenceService::Configuration configuration{pki.issueServerCertificate(), {pki.rootCertificate()}, c.policy};
    configuration.limitToTLS12 = c.tls12;
    ReferenceService service(configuration);
    service.start();
    service.script(kEcho, ScriptedAnswer::json(200, "{}"));
    std::optional<ClientIdentity> identity;
    if (c.identity) identity = ClientIdentity::fromDER(c.identity->chain, c.identity->privateKey);
    auto client = sessionWith(trustAll, identity);

    try {
      client->send({"POST", service.url(kEcho), {}, bytes("{}"), {}});
      ADD_FAILURE() << "the server took the request";
    } catch (const HTTPError& error) {
      // Whatever the reason, a server's refusal in the handshake is reported as
      // clientCertificateRefused and as a TLS failure.
      EXPECT_EQ(error.kind(), Kind::clientCertificateRefused) << error.what();
      EXPECT_TRUE(error.isTLSFailure());
    }
    // No case gets a request into the service log.
    EXPECT_TRUE(service.receivedRequests().empty());
  }
}

// The client-certificate hook is asked only when a server asks for a
// certificate; cancelling ends the request as cancelled before it is sent.
TEST(HTTPSessionClientCertificate, TheHookAnswersAServersRequestForACertificate) {
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  const ClientIdentity identity = ClientIdentity::fromDER(device.chain, device.privateKey);
  for (bool tls12 : {false, true}) {
    SCOPED_TRACE(tls12 ? "TLS 1.2" : "TLS 1.3");
    ReferenceService::Configuration configuration{pki.issueServerCertificate(), {pki.rootCertificate()}};
    configuration.limitToTLS12 = tls12;
    ReferenceService service(configuration);
    service.start();
    service.script(kEcho, ScriptedAnswer::json(200, "{}"));
    for (bool present : {false, true}) {
      SCOPED_TRACE(present ? "presents" : "cancels");
      std::atomic<int> asked = 0;
      HTTPSessionConfiguration settings;
      settings.serverTrust = trustAll;
      if (present) settings.clientIdentity = identity;
      // Counts the hook's calls and returns present, so the hook either lets the configured
      // identity go out or declines.
      settings.clientCertificate = [&asked, present] {
        ++asked;
        return present;
      };
      auto client = HTTPSession::create(std::move(settings));
      const size_t before = service.receivedRequests().size();
      if (present) {
        EXPECT_EQ(client->send({"POST", service.url(kEcho), {}, bytes("{}"), {}}).status, 200);
        ASSERT_EQ(service.receivedRequests().size(), before + 1);
        EXPECT_TRUE(service.receivedRequests().back().clientCertificatePresented);
      } else {
        // Declining ends the send as cancelled, and nothing reaches the service.
        EXPECT_EQ(failureKind(*client, {"POST", service.url(kEcho), {}, bytes("{}"), {}}), Kind::cancelled);
        EXPECT_EQ(service.receivedRequests().size(), before);
      }
      // The echo request asks the hook exactly once, under both TLS versions.
      EXPECT_EQ(asked, 1);
      // The registration host asks for nothing.
      EXPECT_EQ(client->send({"POST", service.registrationURL(kEcho), {}, bytes("{}"), {}}).status, 200);
      // The count stays at one, and the registration request succeeds even in the declining case.
      EXPECT_EQ(asked, 1);
    }
  }
}

// Anyone on the path can answer the ClientHello with a certificate alert. Until
// the server's chain was accepted that is no refusal of our certificate.
TEST(HTTPSessionClientCertificate, AnAlertBeforeTheServerIsTrustedIsATLSFailure) {
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  const ClientIdentity identity = ClientIdentity::fromDER(device.chain, device.privateKey);
  // With a trust hook and with the system store alike, the alert arrives before any server chain,
  // so nothing is judged.
  for (bool withHook : {true, false}) {
    for (uint8_t alert : {42 /* bad_certificate */, 46 /* certificate_unknown */, 48 /* unknown_ca */,
                          116 /* certificate_required */, 40 /* handshake_failure */}) {
      SCOPED_TRACE(std::string(withHook ? "hook, alert " : "system store, alert ") + std::to_string(alert));
      RawLoopbackServer onThePath(RawLoopbackServer::fatalAlert(alert));
      TrustRecorder trust;
      // An empty ServerTrustHook leaves the decision to the system store.
      auto client = sessionWith(withHook ? trust.hook() : ServerTrustHook(), identity);

      // A fatal alert before the chain is trusted is a plain tlsFailure, never
      // clientCertificateRefused, even with an identity configured.
      EXPECT_EQ(failureKind(*client, {"POST", onThePath.url("https", kEcho), {}, bytes("{}"), {}}), Kind::tlsFailure);
      EXPECT_EQ(trust.count(), 0u);
      EXPECT_EQ(onThePath.connections(), 1u);
      const Bytes hello = onThePath.received();
      // At least the five-byte record header and the handshake type must have arrived over the one
      // connection.
      ASSERT_GE(hello.size(), 6u);
      EXPECT_EQ(hello[0], 0x16);  // a handshake record
      EXPECT_EQ(hello[5], 0x01);  // ClientHello
    }
  }
}

TEST(HTTPSessionClientCertificate, RequiredCertificateFromTheAuthorityIsAccepted) {
  TestPKI pki;
  ReferenceService service(
      {pki.issueServerCertificate(), {pki.rootCertificate()}, ReferenceService::ClientCertificates::required});
  service.start();
  service.script(kEcho, ScriptedAnswer::json(200, "{}"));
  TestCredential device = pki.issueClientCertificate("device-2");
  // A certificate from the same authority the service requires is accepted, and its subject
  // reaches the service.
  auto client = sessionWith(trustAll, ClientIdentity::fromDER(device.chain, device.privateKey));
  EXPECT_EQ(client->send({"GET", service.url(kEcho), {}, {}, {}}).status, 200);
  ASSERT_EQ(service.receivedRequests().size(), 1u);
  EXPECT_NE(service.receivedRequests()[0].clientSubject.find("CN=device-2"), std::string::npos);
}

TEST_F(HTTPSessionTest, InvalidateAndCancelEndsARequestInFlightAndRefusesNewOnes) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(kHeld));
  auto client = session();
  // The send runs on another thread, so the test can cancel it while it waits for the held answer.
  auto pending = std::async(std::launch::async, [&] { return failureKind(*client, get(kEcho)); });
  // Cancelling only after the request has reached the service tests a request in flight, not one
  // never sent.
  ASSERT_TRUE(service_.waitForRequests(1, kWait));

  client->invalidateAndCancel();
  ASSERT_EQ(pending.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(pending.get(), Kind::cancelled);
  EXPECT_TRUE(client->isInvalidated());
  // After invalidation, a new send fails as cancelled without reaching the service, whose log
  // stays at one.
  EXPECT_EQ(failureKind(*client, get(kEcho)), Kind::cancelled);
  EXPECT_EQ(service_.receivedRequests().size(), 1u);
  // Ends the held answer so the service is not left holding it.
  service_.releaseHeldAnswers();
}

TEST_F(HTTPSessionTest, ARequestWaitingForTheHostIsCancelledToo) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(kHeld));
  auto client = session();
  auto first = std::async(std::launch::async, [&] { return failureKind(*client, get(kEcho)); });
  ASSERT_TRUE(service_.waitForRequests(1, kWait));
  // The second send waits for the host's connection, which the first one still holds.
  auto second = std::async(std::launch::async, [&] { return failureKind(*client, get(kEcho)); });

  client->invalidateAndCancel();
  EXPECT_EQ(first.get(), Kind::cancelled);
  // Both end as cancelled: the one in flight and the one still waiting.
  EXPECT_EQ(second.get(), Kind::cancelled);
  service_.releaseHeldAnswers();
}

TEST_F(HTTPSessionTest, StopTokenCancelsItsOwnRequestOnly) {
  service_.script(kEcho, ScriptedAnswer::json(200, R"({"held":true})").delayed(kHeld));
  service_.script("quick", ScriptedAnswer::json(200, "{}"));
  auto client = session();
  auto held = std::async(std::launch::async, [&] { return client->send(get(kEcho)); });
  ASSERT_TRUE(service_.waitForRequests(1, kWait));

  std::stop_source waiting;  // this one waits for the host's one connection
  // Its token is the only one stopped; the held request carries no token.
  auto queued = std::async(std::launch::async, [&] { return failureKind(*client, get("quick"), waiting.get_token()); });
  // The stop may come before the send has even begun waiting; the test expects cancelled either
  // way.
  waiting.request_stop();
  EXPECT_EQ(queued.get(), Kind::cancelled);

  service_.releaseHeldAnswers();
  // The held request finishes normally, and one token's stop has not invalidated the session.
  EXPECT_EQ(held.get().status, 200);
  EXPECT_FALSE(client->isInvalidated());

  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(kHeld));
  std::stop_source inFlight;
  auto cancelled = std::async(std::launch::async, [&] { return failureKind(*client, get(kEcho), inFlight.get_token()); });
  // Two are logged, the held request and this one; the queued quick request never reached the
  // service.
  ASSERT_TRUE(service_.waitForRequests(2, kWait));  // the queued request never reached it
  inFlight.request_stop();
  EXPECT_EQ(cancelled.get(), Kind::cancelled);
  // After the in-flight cancel the session still sends, which makes three logged requests.
  EXPECT_EQ(client->send(get("quick")).status, 200);
  EXPECT_EQ(service_.receivedRequests().size(), 3u);
  service_.releaseHeldAnswers();
}

TEST_F(HTTPSessionTest, SeveralConnectionsPerHostServeRequestsTogether) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(kHeld));
  HTTPSessionConfiguration configuration;
  configuration.serverTrust = trust_.hook();
  // Allows three connections to this host at once.
  configuration.maximumConnectionsPerHost = 3;
  auto client = HTTPSession::create(configuration);
  std::vector<std::future<HTTPResponse>> sent;
  for (int i = 0; i < 4; ++i) sent.push_back(std::async(std::launch::async, [&] { return client->send(get(kEcho)); }));
  ASSERT_TRUE(service_.waitForRequests(3, kWait));  // three at once; the fourth waits for one of them
  EXPECT_EQ(service_.receivedRequests().size(), 3u);
  service_.releaseHeldAnswers();
  // Releasing the three held answers frees a connection for the fourth request, which is then held
  // too and released next.
  ASSERT_TRUE(service_.waitForRequests(4, kWait));
  service_.releaseHeldAnswers();
  for (auto& response : sent) EXPECT_EQ(response.get().status, 200);
  // Each of the three connections is judged once, and the fourth request reuses one of them.
  EXPECT_EQ(trust_.count(), 3u);  // three connections, each judged once
}

TEST_F(HTTPSessionTest, TheResourceTimeOutRunsFromTheSendNotFromTheWaitForAConnection) {
  // Each answer takes one second, and the session has one connection to the host.
  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(1s));
  HTTPSessionConfiguration configuration;
  configuration.serverTrust = trust_.hook();
  // More than one answer, less than two, with most of a second to spare for a loaded machine.
  configuration.resourceTimeout = 1900ms;
  auto client = HTTPSession::create(configuration);
  auto first = std::async(std::launch::async, [&] { return client->send(get(kEcho)); });
  ASSERT_TRUE(service_.waitForRequests(1, kWait));
  // Sent while the first request holds the connection: about one second waiting, then one second
  // for its own answer, about two seconds after the call. It passes only if the 1900 ms time-out
  // starts once it has the connection.
  auto second = std::async(std::launch::async, [&] { return client->send(get(kEcho)); });
  EXPECT_EQ(first.get().status, 200);
  EXPECT_EQ(second.get().status, 200);
}

TEST_F(HTTPSessionTest, DroppedSessionLetsItsRequestFinish) {
  service_.script(kEcho, ScriptedAnswer::json(200, R"({"done":true})").delayed(kHeld));
  auto client = session();
  std::weak_ptr<HTTPSession> watch = client;
  // The lambda takes its own owner of the session and drops it before sending, so after
  // client.reset() below only the send itself can keep the session alive.
  auto pending = std::async(std::launch::async, [sending = client, this]() mutable {
    HTTPRequest request = get(kEcho);
    auto& session = *sending;
    sending.reset();  // only the send itself holds the session now
    return session.send(request);
  });
  ASSERT_TRUE(service_.waitForRequests(1, kWait));
  // Drops the test's last owner while the request is held at the service.
  client.reset();

  service_.releaseHeldAnswers();
  HTTPResponse response = pending.get();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(text(response.body), R"({"done":true})");
  // Once the send has returned, nothing holds the session and it is gone.
  EXPECT_TRUE(watch.expired());
}

TEST_F(HTTPSessionTest, NoDataWithinTheRequestTimeoutIsATimeOut) {
  service_.script(kEcho, ScriptedAnswer::json(200, "{}").delayed(kHeld));
  auto client = session();
  HTTPRequest request = get(kEcho);
  request.timeout = 1s;
  // The held answer sends no data within the one-second request timeout, so the send ends as
  // timedOut.
  EXPECT_EQ(failureKind(*client, request), Kind::timedOut);
  service_.releaseHeldAnswers();
}

TEST_F(HTTPSessionTest, RefusedConnectionIsANetworkFailure) {
  std::string url = service_.url(kEcho);
  // The URL is taken before stopping, so the send targets a port where nothing listens.
  service_.stop();
  auto client = session();
  EXPECT_EQ(failureKind(*client, {"GET", url, {}, {}, {}}), Kind::network);
}

TEST(HTTPSessionRequest, InvalidURLsAreRefusedBeforeAnyConnection) {
  auto client = HTTPSession::create();
  // A missing or non-http scheme, an empty or spaced host and a port beyond 65535 are all refused
  // before any connection.
  for (const char* url : {"", "not a url", "localhost/echo", "ftp://localhost/x", "file:///etc/passwd", "https://",
                          "https://exa mple.com/", "https://example.com:99999/"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(failureKind(*client, {"GET", url, {}, {}, {}}), Kind::invalidURL);
  }
}

// A pin or a client certificate sent over clear text would protect nothing.
TEST(HTTPSessionRequest, ASessionThatPinsOrPresentsACertificateSendsOnlyOverHTTPS) {
  RawLoopbackServer clearText(bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"));
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  const ClientIdentity identity = ClientIdentity::fromDER(device.chain, device.privateKey);
  const struct {
    const char* what;
    ServerTrustHook hook;
    std::optional<ClientIdentity> identity;
  } rows[] = {
      {"trust hook", trustAll, std::nullopt},
      {"client identity", nullptr, identity},
      {"both", trustAll, identity},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row sets a trust hook, an identity or both, and every send over http must fail as
    // invalidURL with the https rule in its message.
    auto client = sessionWith(row.hook, row.identity);
    try {
      client->send({"POST", clearText.url("http", kEcho), {}, bytes("{}"), {}});
      ADD_FAILURE() << "the request went out in clear text";
    } catch (const HTTPError& error) {
      EXPECT_EQ(error.kind(), Kind::invalidURL);
      EXPECT_NE(std::string(error.what()).find("only over https"), std::string::npos) << error.what();
    }
  }
  // The refusals come before connecting, so the server saw no connection.
  EXPECT_EQ(clearText.connections(), 0u);

  // A session that neither pins nor presents a certificate still speaks http.
  EXPECT_EQ(HTTPSession::create()->send({"GET", clearText.url("http", kEcho), {}, {}, {}}).status, 200);
  // That send is the server's only connection.
  EXPECT_EQ(clearText.connections(), 1u);
}

TEST_F(HTTPSessionTest, HeaderOrMethodThatWouldSplitTheRequestIsRefused) {
  auto client = session();
  // A CR LF in a header value or in the method, a space in a name and an empty name could each
  // change the request line or headers on the wire.
  const std::vector<HTTPRequest> bad = {
      {"GET", service_.url(kEcho), {{"X-A", "1\r\nX-Injected: 2"}}, {}, {}},
      {"GET", service_.url(kEcho), {{"X A", "1"}}, {}, {}},
      {"GET", service_.url(kEcho), {{"", "1"}}, {}, {}},
      {"GET /x HTTP/1.1\r\n", service_.url(kEcho), {}, {}, {}},
  };
  // Each is refused as other before sending, and the service log stays empty.
  for (const auto& request : bad) EXPECT_EQ(failureKind(*client, request), Kind::other);
  EXPECT_TRUE(service_.receivedRequests().empty());
}

}  // namespace
}  // namespace Quellora::platform
