/*
 * Drives APIManager::makeRequest against a reference TLS service started by the fixture. It checks
 * how replies are decoded, how failure statuses go to a handler or become APIError::httpError, and
 * how pinning and the client certificate govern the connection. Each test scripts an answer for a
 * path, makes the call, then inspects the requests the service recorded and the log lines emitted.
 * TLSSessionManager::shared() keeps sessions between calls, so tests that change pins, identity or
 * the server reset it before the next call. Log checks rely on LogManager::resetForTesting and a
 * debug log level set before the request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log/OSLog.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/LogManager.h"
#include "service/APIManager.h"
#include "service/HostResponse.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/RawLoopbackServer.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora {
namespace {

using testing::RawLoopbackServer;
using testing::ReferenceService;
using testing::ScriptedAnswer;
using testing::TestPKI;

// Upper bound for each wait on the service in the tests that run a request on another thread.
constexpr auto kWait = std::chrono::seconds(20);
const std::string kPlainPath = "LoadCertificateFunction";  // served without client certificate, on the registration host
const std::string kMutualPath = "auth/api/auth";           // needs the client certificate

class APIManagerTest : public testing::PinnedServiceFixture {
 protected:
  // Each test starts with a service whose server certificate comes from the fixture's PKI and
  // which accepts client certificates issued under its root.
  APIManagerTest() { startService(configuration(pki.issueServerCertificate())); }

  // Client authorities are always the PKI root, so only the server credential varies between
  // restarts.
  ReferenceService::Configuration configuration(testing::TestCredential server) const {
    ReferenceService::Configuration result;
    result.server = std::move(server);
    result.clientAuthorities = {pki.rootCertificate()};
    return result;
  }

  void restartService(ReferenceService::Configuration with) {
    // The reset comes before the stop so that no kept-alive connection to the old service is
    // reused by the next request.
    TLSSessionManager::shared().resetForTesting();  // closes the kept-alive connections first
    service->stop();
    startService(std::move(with));
  }

  // Without client certificate to the registration host, which does not ask for one.
  HostResponse post(const std::string& path, bool requiresTLS, bool isLambdaResponse,
                    const APIManager::StatusHandler<HostResponse>& handler = {}) {
    // requiresTLS chooses both the target and the session: true posts to the main service URL over
    // the mutual-TLS session, false posts to the registration host. The handler, if given, is
    // passed through for failure statuses.
    return APIManager().makeRequest<HostResponse>(requiresTLS ? url(path) : registrationURL(path), body, requiresTLS,
                                                  isLambdaResponse, handler);
  }

  // The kind of transport failure a plain pinned call ends with, or absent when it succeeds.
  std::optional<platform::HTTPError::Kind> transportFailure() {
    // Any reply will do here, because only whether the connection is established matters. Only
    // platform::HTTPError is caught, so an APIError from the reply would escape and fail the test.
    service->script(kPlainPath, ScriptedAnswer::json(200, R"({"statusCode":200})"));
    try {
      post(kPlainPath, false, false);
      return std::nullopt;
    } catch (const platform::HTTPError& error) {
      return error.kind();
    }
  }

  // Request body shared by the tests; the diagnostics test replaces it with sensitive fields
  // before posting.
  nlohmann::json body{{"deviceId", "device-1"}};
};

TEST_F(APIManagerTest, Http200WithPlainJSONDecodesTheReply) {
  service->script(kPlainPath, ScriptedAnswer::json(200, R"({"statusCode":7,"message":"registered"})"));
  const HostResponse reply = post(kPlainPath, false, false);
  EXPECT_EQ(reply.statusCode, 7);
  EXPECT_EQ(reply.message, "registered");

  const auto requests = service->receivedRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The declared length must equal the number of body bytes the server received.
  EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(requests[0].body.size()));
  EXPECT_EQ(nlohmann::json::parse(requests[0].body), body);
  // Requests to the registration host carry no client certificate.
  EXPECT_FALSE(requests[0].clientCertificatePresented);
}

TEST_F(APIManagerTest, Http200WithAnEnvelopeDecodesItsBodyOverMutualTLS) {
  storeClientIdentity();
  service->script(kMutualPath, ScriptedAnswer::lambda(200, R"({"statusCode":1,"payload":"p"})"));
  // With isLambdaResponse true the manager unwraps an envelope whose body string carries the reply
  // JSON, and the caller sees the inner statusCode 1.
  const HostResponse reply = post(kMutualPath, true, true);
  EXPECT_EQ(reply.statusCode, 1);
  EXPECT_EQ(reply.payload, "p");
  const auto requests = service->receivedRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].clientCertificatePresented);
  EXPECT_NE(requests[0].clientSubject.find("CN=device"), std::string::npos);
  // A successful mutual-TLS call leaves the shared session manager holding the certificate it
  // presented.
  EXPECT_TRUE(TLSSessionManager::shared().hasCertificate());
}

TEST_F(APIManagerTest, StatusesOtherThan200GoToTheHandlerOrFailAsHTTPErrors) {
  // Every status but 200 is treated alike here, including 2xx ones such as 201 and the
  // empty-bodied 204. The handler is called once with the status, and its return value becomes the
  // reply.
  for (int status : {201, 204, 400, 404, 500, 504}) {
    // 204 is served with an empty body, since such a reply carries none.
    service->script(kPlainPath, ScriptedAnswer::json(status, status == 204 ? "" : R"({"statusCode":1})"));
    std::vector<int64_t> handled;
    const HostResponse reply = post(kPlainPath, false, false, [&](int64_t code) {
      handled.push_back(code);
      return HostResponse{code, "from the handler", std::nullopt};
    });
    EXPECT_EQ(handled, std::vector<int64_t>{status});
    EXPECT_EQ(reply.message, "from the handler") << status;
    // Without a handler, the same status throws APIError::httpError, and its what() gives the same
    // text as localizedDescription.
    try {
      post(kPlainPath, false, false);
      ADD_FAILURE() << status << " succeeded";
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::httpError) << status;
      EXPECT_EQ(error.status(), status);
      EXPECT_STREQ(error.what(), ("HTTP error: " + std::to_string(status)).c_str());
    }
  }
  // The handler's own error reaches the caller unchanged.
  service->script(kPlainPath, ScriptedAnswer::json(504, "{}"));
  try {
    post(kPlainPath, false, false, [](int64_t code) -> HostResponse { throw APIError::httpError(code); });
    ADD_FAILURE() << "succeeded";
  } catch (const APIError& error) {
    EXPECT_EQ(error.status(), 504);
  }
}

TEST_F(APIManagerTest, AnEnvelopeWithAFailureStatusIsThatFailure) {
  storeClientIdentity();
  for (int status : {400, 403, 500, 504}) {
    // The inner reply looks like a success, so only the envelope's failure status can make the
    // call fail.
    service->script(kMutualPath, ScriptedAnswer::lambda(status, R"({"statusCode":1,"message":"looks fine"})"));
    std::vector<int64_t> handled;
    post(kMutualPath, true, true, [&](int64_t code) {
      handled.push_back(code);
      return HostResponse{code, std::nullopt, std::nullopt};
    });
    EXPECT_EQ(handled, std::vector<int64_t>{status});
    try {
      post(kMutualPath, true, true);
      ADD_FAILURE() << "envelope status " << status << " decoded as a success";
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::httpError);
      EXPECT_EQ(error.status(), status);
    }
  }
  // In the envelope, 201 is not a failure status: the inner reply decodes and its statusCode 2
  // comes back.
  service->script(kMutualPath, ScriptedAnswer::lambda(201, R"({"statusCode":2})"));
  EXPECT_EQ(post(kMutualPath, true, true).statusCode, 2);
}

TEST_F(APIManagerTest, RepliesThatDoNotDecodeFailAsDecodingErrors) {
  const struct {
    const char* what;
    bool isLambdaResponse;
    std::string reply;
  } rows[] = {
      {"a body that is no JSON", false, "statusCode=1"},
      {"an empty body", false, ""},
      {"a missing required key", false, R"({"message":"no status"})"},
      {"a key of the wrong type", false, R"({"statusCode":"1"})"},
      {"an envelope whose statusCode is a string", true, R"({"statusCode":"200","body":"{\"statusCode\":1}"})"},
      {"an envelope without body", true, R"({"statusCode":200})"},
      {"an envelope body that is no JSON", true, R"({"statusCode":200,"body":"not json"})"},
      {"an envelope body that is not the reply", true, R"({"statusCode":200,"body":"{\"message\":\"x\"}"})"},
      {"a plain reply where an envelope is expected", true, R"({"statusCode":1})"},
  };
  // Every row is served as HTTP 200 on the plain path, so only the body and whether an envelope is
  // expected differ. Each row must end as decodingError and never as any other kind.
  for (const auto& row : rows) {
    service->script(kPlainPath, ScriptedAnswer::json(200, row.reply));
    try {
      post(kPlainPath, false, row.isLambdaResponse);
      ADD_FAILURE() << row.what << " decoded";
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::decodingError) << row.what;
      // rfind at position 0 tests for a prefix: the message begins with the fixed text and may
      // carry the decoder's detail after it.
      EXPECT_EQ(std::string(error.what()).rfind("Failed to decode response: ", 0), 0u) << row.what;
    }
  }
}

// A 200 body in UTF-8, the empty one too, gets the raw-response block; one that is no text gets
// one line and no decoding lines.
TEST_F(APIManagerTest, A200BodyIsLoggedAsRawResponseWhenItIsUTF8) {
  const struct {
    const char* what;
    std::string reply;
    bool text;
    bool decodes;
  } rows[] = {
      {"a JSON reply", R"({"statusCode":1})", true, true},
      {"an empty body", "", true, false},
      {"a body that is not UTF-8", "\xff\xfe{}", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::mutex mutex;
    std::vector<std::string> systemLog;
    // The mutex guards the captured lines against whatever thread logs. setSink returns the
    // earlier sink, so it can be put back afterwards.
    auto previous = platform::OSLog::setSink([&](const platform::OSLogRecord& record) {
      std::lock_guard lock(mutex);
      systemLog.push_back(record.message);
    });
    // The kit's own log is cleared and set to debug so the decoding-failure lines can be checked
    // through logMessages() below.
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    // bytes serves the reply unchanged with a JSON content type, so the non-UTF-8 row reaches the
    // manager as raw bytes.
    service->script(kPlainPath, ScriptedAnswer::bytes(200, {row.reply.begin(), row.reply.end()}, "application/json"));
    try {
      post(kPlainPath, false, false);
      EXPECT_TRUE(row.decodes);
    } catch (const APIError& error) {
      EXPECT_FALSE(row.decodes);
      EXPECT_EQ(error.kind(), APIError::Kind::decodingError);
    }
    // Restored before the checks, because the capturing sink refers to locals that end with this
    // iteration.
    platform::OSLog::setSink(previous);
    const auto logged = [&](const std::vector<std::string>& lines, const std::string& line) {
      return std::ranges::find(lines, line) != lines.end();
    };
    // Worked case: the empty row has size 0 and counts as text, so it logs the raw block with
    // "Response Size: 0 bytes" and then fails decoding. The row of 0xFF 0xFE followed by {} logs
    // only the "not UTF-8 or empty (4 bytes)" line.
    const std::string size = std::to_string(row.reply.size());
    EXPECT_EQ(logged(systemLog, "✅✅✅ ========== RAW API RESPONSE (200 OK) =========="), row.text);
    EXPECT_EQ(logged(systemLog, "✅ Response Size: " + size + " bytes"), row.text);
    EXPECT_EQ(logged(systemLog, "✅ Response body is not UTF-8 or empty (" + size + " bytes)"), !row.text);
    const auto messages = logMessages();
    // Decoding lines appear only when the body was text and did not decode, so a non-UTF-8 body
    // fails without them.
    EXPECT_EQ(logged(messages, " Failed to decode response."), row.text && !row.decodes);
    EXPECT_EQ(std::ranges::any_of(messages, [](const std::string& line) { return line.starts_with(" Decoding error: "); }),
              row.text && !row.decodes);
  }
}

TEST_F(APIManagerTest, BodiesThatAreNoJSONObjectOrArraySendNothing) {
  // A string, a number and null are each refused before any connection is made, as the empty
  // request list afterwards shows.
  for (const nlohmann::json& notABody : {nlohmann::json("text"), nlohmann::json(5), nlohmann::json()}) {
    try {
      APIManager().makeRequest<HostResponse>(registrationURL(kPlainPath), notABody, false, false);
      ADD_FAILURE() << notABody.dump();
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::invalidData);
    }
  }
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(APIManagerTest, AClientCertificateIsPresentedWhereTheServerRequiresOne) {
  auto required = configuration(pki.issueServerCertificate());
  required.clientCertificates = ReferenceService::ClientCertificates::required;
  restartService(required);
  service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":1})"));

  try {
    // The service now demands a certificate but none is stored, so the call ends as
    // requestCancelled and the service receives nothing.
    post(kMutualPath, true, false);
    ADD_FAILURE() << "succeeded without a client certificate";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled);  // no identity to present
  }
  EXPECT_TRUE(service->receivedRequests().empty());

  storeClientIdentity();
  // Reloading makes the shared session manager pick up the identity just stored, before the next
  // mutual-TLS call.
  EXPECT_TRUE(TLSSessionManager::shared().clearAndReloadIdentity());
  EXPECT_EQ(post(kMutualPath, true, false).statusCode, 1);
  // The session without client certificate stays without one.
  try {
    // requiresTLS false selects the session that does not present a certificate, even to the same
    // URL and with an identity loaded.
    APIManager().makeRequest<HostResponse>(url(kMutualPath), body, false, false);
    ADD_FAILURE() << "the session without client certificate presented one";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled);
  }
}

// A session without client identity cancels the server's request for a
// certificate: the request ends as cancelled, with nothing sent and no refresh.
TEST_F(APIManagerTest, ARequestForACertificateWithoutIdentityIsCancelled) {
  service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":1})"));
  // Both session kinds are tried against the mutual path with no identity stored. Each must log
  // the delegate's warning, and neither may try to present a certificate or refresh it.
  for (bool requiresTLS : {true, false}) {
    SCOPED_TRACE(requiresTLS ? "mutual TLS" : "pinned only");
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    try {
      APIManager().makeRequest<HostResponse>(url(kMutualPath), body, requiresTLS, false);
      ADD_FAILURE() << "succeeded without a client certificate";
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled);
    }
    const auto messages = logMessages();
    const auto logs = LogManager::shared().logs();
    // The entry is found by its message through a projection, so its type and source can be
    // checked as well.
    const auto entry = std::ranges::find(logs, "No client identity available", &LogManager::LogEntry::message);
    ASSERT_NE(entry, logs.end());
    EXPECT_EQ(entry->type, LogType::warning);
    EXPECT_EQ(entry->source, "SecureSessionDelegate");
    EXPECT_NE(std::ranges::find(messages, " Request was cancelled"), messages.end());
    EXPECT_EQ(std::ranges::find(messages, "Providing client certificate"), messages.end());
    EXPECT_EQ(std::ranges::find(messages, " Certificate error detected, attempting to refresh..."), messages.end());
  }
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(APIManagerTest, AnIdentityIsProvidedWhenTheServerAsksForACertificate) {
  storeClientIdentity();
  EXPECT_TRUE(TLSSessionManager::shared().clearAndReloadIdentity());
  service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":1})"));
  LogManager::resetForTesting();
  LogManager::setLogLevel(LogLevel::debug);
  EXPECT_EQ(post(kMutualPath, true, false).statusCode, 1);
  const auto messages = logMessages();
  // The challenge is logged by its authentication method name before the identity is supplied.
  EXPECT_NE(std::ranges::find(messages, "Received auth challenge: NSURLAuthenticationMethodClientCertificate"),
            messages.end());
  EXPECT_NE(std::ranges::find(messages, "Providing client certificate"), messages.end());
  EXPECT_EQ(std::ranges::find(messages, "No client identity available"), messages.end());
}

TEST_F(APIManagerTest, OnlyThePinnedServerIsAccepted) {
  // The fixture's default pins, intermediate and root, accept the default server; pinning the root
  // alone must accept it too.
  EXPECT_EQ(transportFailure(), std::nullopt) << "pinned intermediate and root";
  pin({pki.rootCertificate()});
  // Reset after each pin change so the next call does not reuse a session built with the previous
  // pins.
  TLSSessionManager::shared().resetForTesting();
  EXPECT_EQ(transportFailure(), std::nullopt) << "pinned root";

  TestPKI other("Unrelated");
  const auto unrelated = other.issueServerCertificate();
  TestPKI::ServerOptions otherName;
  otherName.dnsNames = {"service.example"};
  // The certificate names only service.example, so it does not name the host the call is made to.
  otherName.ipAddresses = {};
  TestPKI::ServerOptions expired;
  expired.validity = testing::CertificateValidity::expired();
  testing::TestCredential appended = unrelated;
  // The chain ends in the pinned intermediate and root, but its leaf is from an unrelated PKI;
  // appending pinned certificates must not make that leaf trusted.
  appended.chain = {unrelated.leaf(), pki.intermediateCertificate(), pki.rootCertificate()};

  const struct {
    const char* what;
    testing::TestCredential server;
  } rows[] = {
      {"an unpinned server", unrelated},
      {"an appended-pin chain", appended},
      {"a wrong host name", pki.issueServerCertificate(otherName)},
      {"an expired server certificate", pki.issueServerCertificate(expired)},
  };
  // Restores both pins so that only the server credential differs between rows.
  pin({pki.intermediateCertificate(), pki.rootCertificate()});
  for (const auto& row : rows) {
    restartService(configuration(row.server));
    TLSSessionManager::shared().resetForTesting();
    // Each server is refused during the handshake as serverTrustRefused, before any request
    // reaches the service.
    EXPECT_EQ(transportFailure(), platform::HTTPError::Kind::serverTrustRefused) << row.what;
    EXPECT_TRUE(service->receivedRequests().empty()) << row.what;
  }
}

TEST_F(APIManagerTest, WithoutPinsOrWithPinningOffNoServerIsTrusted) {
  // With no pin file, and then with an empty one, no server is trusted, not even the one issued by
  // the fixture's PKI.
  removePins();
  EXPECT_EQ(transportFailure(), platform::HTTPError::Kind::serverTrustRefused) << "no pin file";
  pin({});
  TLSSessionManager::shared().resetForTesting();
  EXPECT_EQ(transportFailure(), platform::HTTPError::Kind::serverTrustRefused) << "a pin file without certificates";

  pin({pki.rootCertificate()});
  TLSSessionManager::shared().resetForTesting();
  // The session obtained with both flags false is the one the test name calls pinning off. Even
  // with a root pin present, its send must be refused.
  auto session = TLSSessionManager::shared().getSession(false, false);
  platform::HTTPRequest request;
  request.method = "POST";
  request.url = service->registrationURL(kPlainPath);
  try {
    session->send(request);
    ADD_FAILURE() << "an unpinned session trusted the server";
  } catch (const platform::HTTPError& error) {
    EXPECT_EQ(error.kind(), platform::HTTPError::Kind::serverTrustRefused);
  }
}

TEST_F(APIManagerTest, AReloadDuringARequestLetsTheRequestFinish) {
  storeClientIdentity();
  // The answer is held for an hour, in effect until releaseHeldAnswers, so the request is in
  // flight during the reload.
  service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":5})").delayed(std::chrono::hours(1)));
  auto& manager = TLSSessionManager::shared();
  // The session in use before the reload, kept to compare against afterwards.
  const auto before = manager.getSession(true);
  auto inFlight = std::async(std::launch::async, [this] { return post(kMutualPath, true, false); });
  EXPECT_TRUE(service->waitForRequests(1, kWait));  // on failure, go on: the answer is released below

  EXPECT_TRUE(manager.clearAndReloadIdentity());
  manager.invalidateTLSSession();
  EXPECT_NE(manager.getSession(true), before);  // no longer handed out
  // Invalidation only stops the old session being handed out. The session itself is not
  // invalidated, so the request on it can still complete.
  EXPECT_FALSE(before->isInvalidated());

  service->releaseHeldAnswers();
  EXPECT_EQ(inFlight.get().statusCode, 5);
}

TEST_F(APIManagerTest, StoppingTheCallerEndsTheRequestAsCancelled) {
  service->script(kPlainPath, ScriptedAnswer::json(200, R"({"statusCode":5})").delayed(std::chrono::hours(1)));
  std::stop_source stop;
  auto inFlight = std::async(std::launch::async, [&] {
    // The stop token is the last argument; the empty handler before it keeps the default status
    // handling.
    return APIManager().makeRequest<HostResponse>(registrationURL(kPlainPath), body, false, false, {},
                                                  stop.get_token());
  });
  EXPECT_TRUE(service->waitForRequests(1, kWait));  // on failure, go on: the answer is released below
  stop.request_stop();
  try {
    inFlight.get();
    ADD_FAILURE() << "succeeded";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled);
    EXPECT_STREQ(error.what(), "Request was cancelled");
  }
  // Releases the held answer so the service has no pending reply left after the test.
  service->releaseHeldAnswers();
}

TEST_F(APIManagerTest, DiagnosticsGiveSizesAndTruncatedIdsNeverBodies) {
  std::mutex mutex;
  std::vector<std::string> systemLog;
  auto previous = platform::OSLog::setSink([&](const platform::OSLogRecord& record) {
    std::lock_guard lock(mutex);
    systemLog.push_back(record.message);
  });
  const std::string image = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg";
  const std::string pushToken = "fcm-token-d41d8cd98f00b204e9800998ecf8427e";
  body = {{"image", image}, {"pushToken", pushToken}};
  const std::string memberId = "MEMBER-7731-2290-4415";
  service->script(kPlainPath, ScriptedAnswer::json(200, R"({"statusCode":1,"payload":"reply-secret-0b5e"})"));
  // The member id appears both as a query value and as a bare query item, so redaction must cover
  // both forms.
  const std::string path = kPlainPath + "?clientId=7&accountNumber=" + memberId + "&" + memberId;
  APIManager().makeRequest<HostResponse>(registrationURL(path), body, false, false);
  ScriptedAnswer failure = ScriptedAnswer::json(500, R"({"message":"error-secret-9c1d"})");
  // In the failure dump, Set-Cookie's name must still show while its value is redacted.
  failure.headers = {{"Set-Cookie", "session=cookie-secret-51ab"}};
  service->script(kPlainPath, failure);
  EXPECT_THROW(APIManager().makeRequest<HostResponse>(registrationURL(path), body, false, false), APIError);
  service->script(kPlainPath, ScriptedAnswer::json(200, R"({"payload":"decode-secret-77aa"})"));
  EXPECT_THROW(APIManager().makeRequest<HostResponse>(registrationURL(path), body, false, false), APIError);
  platform::OSLog::setSink(previous);

  std::vector<std::string> lines = logMessages();
  lines.insert(lines.end(), systemLog.begin(), systemLog.end());
  // Every captured line from both logs is checked against every sensitive value, including the
  // reply, error and decode payloads.
  const std::string secrets[] = {image, pushToken, memberId, "reply-secret-0b5e", "error-secret-9c1d",
                                 "decode-secret-77aa", "cookie-secret-51ab"};
  for (const auto& line : lines) {
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // Only the size of the serialised body is logged, and the request's Content-Length equals it.
  const std::string size = std::to_string(body.dump().size());
  EXPECT_NE(std::ranges::find(systemLog, "🔍 Request Body (" + size + " bytes)"), systemLog.end());
  // Worked case: the value 7 of clientId becomes an ellipsis, and MEMBER-7731-2290-4415 becomes
  // its first four characters MEMB plus an ellipsis, in both places.
  EXPECT_NE(std::ranges::find(systemLog, "🔍   - Query: clientId=…&accountNumber=MEMB…&MEMB…"), systemLog.end());
  EXPECT_NE(std::ranges::find(systemLog, "❌ Status Code: 500"), systemLog.end());
  // Header names always show; values only of Content-Type and Content-Length.
  EXPECT_NE(std::ranges::find(systemLog, "🔍   Content-Type: application/json"), systemLog.end());
  EXPECT_NE(std::ranges::find(systemLog, "🔍   Content-Length: " + size), systemLog.end());
  EXPECT_NE(std::ranges::find(systemLog, "❌   Set-Cookie: <redacted>"), systemLog.end());
}

// Pinning and the client certificate protect nothing over clear text.
TEST_F(APIManagerTest, AnHTTPURLIsRefusedWithNothingSent) {
  storeClientIdentity();
  // A fixed HTTP/1.1 reply that would decode if it were ever read; the length 16 matches the JSON
  // body.
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nConnection: close\r\n\r\n{\"statusCode\":1}";
  RawLoopbackServer clearText(Bytes(reply.begin(), reply.end()));
  // The loopback server's URL with the http scheme, so clear text is the only thing wrong with the
  // target.
  const auto target = platform::URL::parse(clearText.url("http", kPlainPath)).value();
  for (bool requiresTLS : {false, true}) {
    SCOPED_TRACE(requiresTLS ? "mutual TLS" : "pinned only");
    try {
      // Both session kinds must refuse the http URL as invalidURL.
      APIManager().makeRequest<HostResponse>(target, body, requiresTLS, false);
      ADD_FAILURE() << "the request went out in clear text";
    } catch (const platform::HTTPError& error) {
      EXPECT_EQ(error.kind(), platform::HTTPError::Kind::invalidURL) << error.what();
    }
  }
  // No connection was opened at all, not merely no request sent.
  EXPECT_EQ(clearText.connections(), 0u);
  EXPECT_TRUE(clearText.received().empty());
}

}  // namespace
}  // namespace Quellora
