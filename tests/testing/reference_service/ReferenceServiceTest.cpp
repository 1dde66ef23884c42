#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/Error.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

namespace Quellora::testing {
namespace {

using namespace std::chrono_literals;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPSession;

constexpr auto kWait = 20s;

std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

class ReferenceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.start();
    platform::HTTPSessionConfiguration configuration;
    configuration.serverTrust = [](const platform::ServerTrust&) { return true; };
    session_ = HTTPSession::create(configuration);
  }

  HTTPResponse post(const std::string& path, const std::string& body = "{}") {
    return session_->send({"POST", service_.url(path), {{"Content-Type", "application/json"}},
                           Bytes(body.begin(), body.end()), {}});
  }

  TestPKI pki_;
  ReferenceService service_{pki_};
  std::shared_ptr<HTTPSession> session_;
};

TEST_F(ReferenceServiceTest, KitPathsAnswerUntilScriptedAndMutualTLSPathsWantACertificate) {
  ASSERT_EQ(ReferenceService::kitPaths().size(), 8u);
  for (const std::string& path : ReferenceService::kitPaths()) {
    SCOPED_TRACE(path);
    bool mutual = ReferenceService::kitMutualTLSPaths().contains(path);
    EXPECT_EQ(post(path).status, mutual ? 403 : 404);
  }
  EXPECT_FALSE(ReferenceService::kitMutualTLSPaths().contains("/LoadCertificateFunction"));
  EXPECT_EQ(service_.receivedRequests().size(), 8u);
}

TEST_F(ReferenceServiceTest, LambdaEnvelopeCarriesItsStatusAndTheBodyAsAString) {
  service_.script("LoadCertificateFunction", ScriptedAnswer::lambda(500, R"({"certificate":"abc"})"));
  HTTPResponse response = post("LoadCertificateFunction");
  EXPECT_EQ(response.status, 200);
  auto envelope = nlohmann::json::parse(text(response.body));
  EXPECT_EQ(envelope.at("statusCode"), 500);
  ASSERT_TRUE(envelope.at("body").is_string());
  EXPECT_EQ(envelope.at("body").get<std::string>(), R"({"certificate":"abc"})");

  service_.script("LoadCertificateFunction", ScriptedAnswer::lambda(200, "{}", 502));
  EXPECT_EQ(post("LoadCertificateFunction").status, 502);
}

TEST_F(ReferenceServiceTest, OneTimeAnswersComeFirstInOrderThenTheStandingScript) {
  service_.script("/LoadCertificateFunction", ScriptedAnswer::json(200, "standing"));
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
  service_.script("slow", ScriptedAnswer::json(200, "late").delayed(60s));
  auto pending = std::async(std::launch::async, [this] {
    try {
      return post("slow").status;
    } catch (const platform::HTTPError&) {
      return 0L;
    }
  });
  ASSERT_TRUE(service_.waitForRequests(1, kWait));
  service_.stop();
  ASSERT_EQ(pending.wait_for(kWait), std::future_status::ready);
  pending.get();
  EXPECT_THROW(post("slow"), platform::HTTPError);
}

TEST_F(ReferenceServiceTest, StartsOnlyOnceAndAgainAfterStop) {
  EXPECT_THROW(service_.start(), Error);
  service_.stop();
  service_.script("again", ScriptedAnswer::json(200, "back"));
  uint16_t port = service_.start();
  EXPECT_EQ(port, service_.port());
  EXPECT_EQ(text(post("again").body), "back");
}

}  // namespace
}  // namespace Quellora::testing
