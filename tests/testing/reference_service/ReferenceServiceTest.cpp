/*
 * Runs the reference service over real HTTPS and checks what it answers. Each fixture starts a
 * service and then opens a session that accepts any server certificate, and the tests post JSON to
 * the service's paths. The tests cover unscripted answers, the lambda envelope, the order of
 * one-time and standing scripts, stopping and restarting, and the built-in kit endpoints. The
 * second fixture builds its service from a server credential and does not ask clients for a
 * certificate. The registration test runs inside a terminal harness, so a prompt that waits for
 * input shows up as a run that never ended.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/Error.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"
#include "testing/support/OnATerminal.h"

namespace Quellora::testing {
namespace {

using namespace std::chrono_literals;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPSession;

// Bounds every wait on the service or on a future, so a hung service fails the test instead of
// blocking it.
constexpr auto kWait = 20s;

// Copies the bytes one for one without decoding them. The result is used both for comparing bodies
// and as input to the JSON parser.
std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

// A session that takes the test service's certificate.
std::shared_ptr<HTTPSession> trustingSession() {
  platform::HTTPSessionConfiguration configuration;
  // Accepts every server trust, so the chain issued by the test PKI passes without its root being
  // installed anywhere.
  configuration.serverTrust = [](const platform::ServerTrust&) { return true; };
  return HTTPSession::create(configuration);
}

HTTPResponse postJson(HTTPSession& session, const std::string& url, const std::string& body) {
  // The body bytes are copied from the string as they are, and the only header set is the JSON
  // content type.
  return session.send({"POST", url, {{"Content-Type", "application/json"}}, Bytes(body.begin(), body.end()), {}});
}

class ReferenceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting here means every test body begins with a listening server, and `url` builds on the
    // running service.
    service_.start();
    session_ = trustingSession();
  }

  HTTPResponse post(const std::string& path, const std::string& body = "{}") {
    return postJson(*session_, service_.url(path), body);
  }

  // Members are initialised in declaration order, and `service_` is built from `pki_`, so `pki_`
  // must stay declared first.
  TestPKI pki_;
  ReferenceService service_{pki_};
  std::shared_ptr<HTTPSession> session_;
};

TEST_F(ReferenceServiceTest, KitPathsAnswerUntilScriptedAndMutualTLSPathsWantACertificate) {
  // Eight paths with nothing scripted. Those that need mutual TLS refuse with 403, because this
  // session presents no client certificate, and the others answer 404.
  ASSERT_EQ(ReferenceService::kitPaths().size(), 8u);
  for (const std::string& path : ReferenceService::kitPaths()) {
    SCOPED_TRACE(path);
    bool mutual = ReferenceService::kitMutualTLSPaths().contains(path);
    EXPECT_EQ(post(path).status, mutual ? 403 : 404);
  }
  // The certificate-loading path is not a mutual-TLS path, which lets the other tests reach it
  // with this plain session.
  EXPECT_FALSE(ReferenceService::kitMutualTLSPaths().contains("/LoadCertificateFunction"));
  // Every request is recorded, including refused and unanswered ones: eight posts give eight
  // records.
  EXPECT_EQ(service_.receivedRequests().size(), 8u);
}

TEST_F(ReferenceServiceTest, LambdaEnvelopeCarriesItsStatusAndTheBodyAsAString) {
  // The answer's own status, 500, travels inside the JSON envelope, and the body is carried as a
  // string, not as a nested object.
  service_.script("LoadCertificateFunction", ScriptedAnswer::lambda(500, R"({"certificate":"abc"})"));
  HTTPResponse response = post("LoadCertificateFunction");
  // The outer HTTP status of a lambda answer defaults to 200, whatever status the envelope
  // carries.
  EXPECT_EQ(response.status, 200);
  auto envelope = nlohmann::json::parse(text(response.body));
  EXPECT_EQ(envelope.at("statusCode"), 500);
  ASSERT_TRUE(envelope.at("body").is_string());
  EXPECT_EQ(envelope.at("body").get<std::string>(), R"({"certificate":"abc"})");

  // The third argument sets the outer HTTP status, so this post sees 502 on the wire.
  service_.script("LoadCertificateFunction", ScriptedAnswer::lambda(200, "{}", 502));
  EXPECT_EQ(post("LoadCertificateFunction").status, 502);
}

TEST_F(ReferenceServiceTest, OneTimeAnswersComeFirstInOrderThenTheStandingScript) {
  // This script is set with a leading slash, while the posts below omit it; both spellings still
  // reach the same script.
  service_.script("/LoadCertificateFunction", ScriptedAnswer::json(200, "standing"));
  // One-time answers queue first in, first out, ahead of the standing script. Four posts give 504,
  // 503, 200 and 200.
  service_.scriptOnce("LoadCertificateFunction", ScriptedAnswer::json(504, "first"));
  service_.scriptOnce("LoadCertificateFunction", ScriptedAnswer::json(503, "second"));
  std::vector<std::pair<long, std::string>> answers;
  for (int i = 0; i < 4; ++i) {
    HTTPResponse response = post("LoadCertificateFunction");
    answers.emplace_back(response.status, text(response.body));
  }
  EXPECT_EQ(answers, (std::vector<std::pair<long, std::string>>{
                         {504, "first"}, {503, "second"}, {200, "standing"}, {200, "standing"}}));
}

TEST_F(ReferenceServiceTest, StopEndsHeldAnswersAndJoins) {
  // The 60 s delay is longer than `kWait`, so the future can only become ready in time if `stop`
  // ends the held answer.
  service_.script("slow", ScriptedAnswer::json(200, "late").delayed(60s));
  auto pending = std::async(std::launch::async, [this] {
    // `stop` may end the held request either with an answer or with a transport error. Either
    // counts, and 0 stands for the error case.
    try {
      return post("slow").status;
    } catch (const platform::HTTPError&) {
      return 0L;
    }
  });
  // Waiting for the request to arrive means `stop` is only called once an answer is actually being
  // held.
  ASSERT_TRUE(service_.waitForRequests(1, kWait));
  service_.stop();
  ASSERT_EQ(pending.wait_for(kWait), std::future_status::ready);
  // `get` rethrows any exception other than `HTTPError`, which fails the test.
  pending.get();
  // Once stopped, nothing listens, so a new post fails at the transport level.
  EXPECT_THROW(post("slow"), platform::HTTPError);
}

// A certificate request whose block says it is encrypted is refused at once: the
// service asks its terminal for no pass phrase.
TEST(ReferenceServiceRegistration, AnEncryptedCertificateRequestIsRefusedWithoutAPassPhrase) {
  const std::string csr = withEncryptionHeaders("-----BEGIN CERTIFICATE REQUEST-----\n" + std::string(64, 'A') +
                                                "\n-----END CERTIFICATE REQUEST-----\n");
  // Runs the body on a terminal and reports whether it ended and what it printed. A prompt waiting
  // for a pass phrase would leave `ended` false.
  const SaidOnATerminal run = sayOnATerminal([&csr] {
    TestPKI pki;
    ReferenceService service(pki);
    // The kit handlers are installed before `start`, so the registration request is actually
    // handled rather than left unscripted.
    service.serveKitFunctions(pki);
    service.start();
    const nlohmann::json body = {{"deviceId", "D-1"}, {"csr", csr}};
    const HTTPResponse response =
        postJson(*trustingSession(), service.registrationURL("LoadCertificateFunction"), body.dump());
    return std::to_string(response.status) + " " + text(response.body);
  });
  EXPECT_TRUE(run.ended) << "still waiting after printing: " << run.output;
  EXPECT_NE(run.output.find("Invalid certificate request: no certificate request"), std::string::npos) << run.output;
}

TEST_F(ReferenceServiceTest, StartsOnlyOnceAndAgainAfterStop) {
  // Starting a running service throws `Error`. After `stop` it can start again, and scripts set
  // while it was stopped still apply.
  EXPECT_THROW(service_.start(), Error);
  service_.stop();
  service_.script("again", ScriptedAnswer::json(200, "back"));
  // `start` returns the port it listens on, and `port()` reports the same value.
  uint16_t port = service_.start();
  EXPECT_EQ(port, service_.port());
  EXPECT_EQ(text(post("again").body), "back");
}

// The endpoints the reference service answers like the service where nothing is scripted.
class KitServiceAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.start();
    session_ = trustingSession();
  }

  std::pair<long, nlohmann::json> post(const std::string& path, const nlohmann::json& body) {
    return postText(path, body.dump());
  }
  // Parsing with exceptions turned off yields a discarded value for a non-JSON body. A field check
  // then fails, and the test is not aborted.
  std::pair<long, nlohmann::json> postText(const std::string& path, const std::string& body) {
    const HTTPResponse response = postJson(*session_, service_.url(path), body);
    return {response.status, nlohmann::json::parse(text(response.body), nullptr, false)};
  }

  TestPKI pki_;
  // Built from a server credential issued by `pki_`, with client certificates not requested, so
  // this session, which has none, is not asked for one.
  ReferenceService service_{{pki_.issueServerCertificate(), {}, ReferenceService::ClientCertificates::notRequested}};
  std::shared_ptr<HTTPSession> session_;
};

TEST_F(KitServiceAnswersTest, MalformedBodiesGetHttp400) {
  // Each endpoint must reject both text that is not JSON and a JSON object holding only numeric
  // fields it does not take.
  for (const char* path : {"ApprovalRequestTestingFunction", "ApprovalResponseFunction",
                           "AuthenticationResponseFunction", "auth/api/auth", "okta-registration"}) {
    EXPECT_EQ(postText(path, "not json").first, 400) << path;
    EXPECT_EQ(post(path, {{"memberId", 5}, {"requestId", 5}}).first, 400) << path;
  }
}

TEST_F(KitServiceAnswersTest, PushedIdsAreKnownAndMembersAreTheOnesAdded) {
  const auto [status, pushed] = post("ApprovalRequestTestingFunction", {{"clientId", 1}, {"clientGroupId", 2},
      {"deviceId", "d"}, {"approvalTitle", "t"}, {"approvalDescription", "x"}, {"timeout", 30}});
  ASSERT_EQ(status, 200);
  const int64_t id = pushed["requestId"];
  EXPECT_EQ(pushed["success"], true);
  // The id returned by the push becomes the only id the service records as pushed.
  EXPECT_EQ(service_.pushedRequestIds(), std::set<int64_t>{id});

  // The fields are strings, including the request id, and the answer's status comes back as the
  // string "200". The id one higher is unknown and gets "404".
  const nlohmann::json answer = {{"clientId", "1"}, {"clientGroupId", "2"}, {"deviceId", "d"},
                                 {"requestId", std::to_string(id)}, {"responseValue", "Approved"}};
  EXPECT_EQ(post("ApprovalResponseFunction", answer).second["statusCode"], "200");
  auto unknown = answer;
  unknown["requestId"] = std::to_string(id + 1);
  EXPECT_EQ(post("ApprovalResponseFunction", unknown).second["statusCode"], "404");

  // The challenge id is the pushed request id written as a decimal string. Challenge "0" was never
  // pushed, so it gets "FAILURE".
  const nlohmann::json decision = {{"challengeId", std::to_string(id)}, {"userId", "m"}, {"userResponse", "DENIED"},
                                   {"stateToken", ""}, {"provider", "Okta"}};
  EXPECT_EQ(post("AuthenticationResponseFunction", decision).second["status"], "SUCCESS");
  auto unknownDecision = decision;
  unknownDecision["challengeId"] = "0";
  EXPECT_EQ(post("AuthenticationResponseFunction", unknownDecision).second["status"], "FAILURE");

  const nlohmann::json device = {{"deviceId", "d"}, {"deviceModel", "m"}};
  // `%2D` decodes to '-', so the account number is "M-1". Before `addMember` the account is
  // unknown and gets 404, nested under `authentication_data`.
  EXPECT_EQ(post("auth/api/auth?accountNumber=M%2D1", device).second["authentication_data"]["statusCode"], 404);
  service_.addMember("M-1", false);
  const auto known = post("auth/api/auth?clientId=1&accountNumber=M%2D1", device).second["authentication_data"];
  EXPECT_EQ(known["statusCode"], 200);
  // The payload is a JSON array carried as a string. The member was added with `false`, which
  // shows up as `AccountActive` 0.
  EXPECT_EQ(nlohmann::json::parse(known["payload"].get<std::string>())[0]["AccountActive"], 0);

  const auto registered = post("okta-registration", {{"memberId", "M-1"}, {"userEmail", "a@b.c"}}).second;
  EXPECT_EQ(registered["statusCode"], 200);
  EXPECT_EQ(nlohmann::json::parse(registered["body"].get<std::string>())["status"], "SUCCESS");
  // Leaving out `userEmail` gives 400, and the missing field names are listed in the string body's
  // `missing` array.
  const auto incomplete = post("okta-registration", {{"memberId", "M-1"}}).second;
  EXPECT_EQ(incomplete["statusCode"], 400);
  EXPECT_EQ(nlohmann::json::parse(incomplete["body"].get<std::string>())["missing"], nlohmann::json({"userEmail"}));
}

}  // namespace
}  // namespace Quellora::testing
