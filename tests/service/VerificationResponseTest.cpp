/*
 * Tests VerificationResponse in five areas: strict decoding of the verification_data envelope, the
 * encoding of a fresh instance, settings kept in user defaults, the push token taken from the SDK
 * facade when an instance is built, and update(). The fixture resets the SDK singleton around each
 * test, so a token set in one test cannot reach the next. User defaults are reached through
 * platform::Services::current(). The update test runs the main queue by hand through the fixture's
 * services member, so deferred work can be checked before and after it runs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationResponse.h"
#include "sdk/DecodingError.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using nlohmann::json;

namespace {
class VerificationResponseTest : public ::testing::Test {
 protected:
  // The reset runs both before and after each test, so the facade state, such as the FCM token,
  // starts the same in every test.
  VerificationResponseTest() { QuelloraSDK::resetForTesting(); }
  ~VerificationResponseTest() override { QuelloraSDK::resetForTesting(); }

  // Lives for the whole test; the update test calls drainMainQueue on it to run blocks queued on
  // the main queue.
  Quellora::testing::TestServices services;
};
}  // namespace

TEST_F(VerificationResponseTest, DecodesTheEnvelopeStrictly) {
  // Both forms must decode: an extra top-level key is ignored, and a null or missing payload both
  // become nullopt.
  for (const char* text : {R"({"verification_data": {"statusCode": 601, "message": "m", "payload": null}, "x": 1})",
                           R"({"verification_data": {"statusCode": 601, "message": "m"}})"}) {
    SCOPED_TRACE(text);
    const auto response = VerificationResponse::decode(json::parse(text));
    EXPECT_EQ(response->verificationData(), (VerificationResponse::VerificationData{601, "m", std::nullopt}));
    // A decoded instance carries no registration token.
    EXPECT_FALSE(response->outcome().registrationToken);
  }
  // Each must throw DecodingError: no envelope, a status given as text, no message, a top-level
  // array, and a status of 1e30, which cannot be held as an integer.
  for (const char* text : {R"({})", R"({"verification_data": {"statusCode": "200", "message": "m"}})",
                           R"({"verification_data": {"statusCode": 200}})", R"([])",
                           R"({"verification_data": {"statusCode": 1e30, "message": "m"}})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(VerificationResponse::decode(json::parse(text)), DecodingError);
  }
}

TEST_F(VerificationResponseTest, FreshInstanceEncodesAnEmptyEnvelope) {
  VerificationResponse response;
  // A fresh payload encodes as an empty string, not as a missing key; only after it is reset does
  // the key drop out.
  EXPECT_EQ(response.encode(), json::parse(R"({"verification_data": {"statusCode": 0, "message": "", "payload": ""}})"));
  auto data = response.verificationData();
  data.payload.reset();
  response.setVerificationData(data);
  EXPECT_EQ(response.encode(), json::parse(R"({"verification_data": {"statusCode": 0, "message": ""}})"));
  EXPECT_FALSE(response.result());
  EXPECT_EQ(response.outcome().personScore, 0);
}

TEST_F(VerificationResponseTest, SettingsLiveInUserDefaults) {
  VerificationResponse response;
  EXPECT_FALSE(response.isDemoMode());
  EXPECT_FALSE(response.enableFaceMeshUpload());
  EXPECT_TRUE(response.isNewVerification());
  // The value is written straight into user defaults, yet a new instance reports it, so the flag
  // is read from the store.
  platform::Services::current().userDefaults()->set("isDemoMode", true);
  response.setIsNewVerification(false);
  EXPECT_TRUE(VerificationResponse().isDemoMode());
  EXPECT_FALSE(VerificationResponse().isNewVerification());
  // The setter writes through to the store under the key "isNewVerification".
  EXPECT_EQ(platform::Services::current().userDefaults()->object("isNewVerification"), json(false));
}

TEST_F(VerificationResponseTest, TakesTheFacadePushTokenAtCreation) {
  // An empty token counts as no token.
  QuelloraSDK::shared().setFCMToken("");
  EXPECT_FALSE(VerificationResponse().outcome().registrationToken);
  const std::string token = "abcdefghijklmnopqrstuvwxyz0123";
  QuelloraSDK::shared().setFCMToken(token);
  ::testing::internal::CaptureStdout();
  const VerificationResponse response;
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(response.outcome().registrationToken, token);
  // The init log shows only the first 20 characters and then "...", and the next check makes sure
  // the full token never reaches stdout.
  EXPECT_NE(console.find("QuelloraSDK: ℹ️ FCM token loaded from SDK at init: abcdefghijklmnopqrst..."),
            std::string::npos);
  EXPECT_EQ(console.find(token), std::string::npos);
  QuelloraSDK::shared().setFCMToken("abcdefghijklmnopqrs\u00e9-tail");  // the "é" spans bytes 19 and 20
  ::testing::internal::CaptureStdout();
  const VerificationResponse accented;
  // The cut would fall inside the two-byte "é", and the log keeps the whole character instead.
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("at init: abcdefghijklmnopqrs\u00e9...\n"), std::string::npos);
  // Decoding does not pick up the facade token, even though one is set at this point.
  EXPECT_FALSE(VerificationResponse::decode(json::parse(R"({"verification_data": {"statusCode": 1, "message": ""}})"))
                   ->outcome()
                   .registrationToken);
}

TEST_F(VerificationResponseTest, UpdateCopiesTheOutcomeNowAndTheResultOnTheMainQueue) {
  auto target = std::make_shared<VerificationResponse>();
  VerificationResponse::Outcome ours;
  ours.personRiskScore = 5;
  ours.registrationToken = "mine";
  target->setOutcome(ours);
  VerificationResult old;
  old.errorMessage = "old";
  target->setResult(old);

  auto other = std::make_shared<VerificationResponse>();
  VerificationResponse::Outcome theirs;
  theirs.personScore = 87.5;
  theirs.faceMatchCore = 90;
  theirs.personRiskScore = 99;
  theirs.accountNumber = "M-1";
  theirs.registrationToken = "theirs";
  other->setOutcome(theirs);
  other->setVerificationData({200, "ok", "{}"});
  VerificationResult first;
  first.isSuccessful = true;
  other->setResult(first);

  std::vector<bool> published;
  auto subscription = target->subscribeResult([&](const auto& result) { published.push_back(result->isSuccessful); });
  // update() copies personScore, faceMatchCore, accountNumber and verificationData at once, but
  // keeps the target's own personRiskScore and registrationToken, as the checks below show.
  target->update(other);
  const auto copied = target->outcome();
  EXPECT_DOUBLE_EQ(copied.personScore, 87.5);
  EXPECT_EQ(copied.faceMatchCore, 90);
  EXPECT_EQ(copied.accountNumber, "M-1");
  EXPECT_EQ(copied.personRiskScore, 5);
  EXPECT_EQ(copied.registrationToken, "mine");
  EXPECT_EQ(target->verificationData().message, "ok");
  EXPECT_EQ(target->result()->errorMessage, "old");  // until the main queue runs

  VerificationResult later;
  later.isSuccessful = false;
  later.errorMessage = "later";
  // This result is set after update() but before the drain, and it is the one that lands, so the
  // queued block reads the other response's result only when it runs.
  other->setResult(later);  // the block reads the other's result when it runs
  services.drainMainQueue();
  EXPECT_EQ(target->result()->errorMessage, "later");
  // Only one value is published, and it is after the drain, so update() itself notifies no
  // subscriber.
  EXPECT_EQ(published, std::vector<bool>{false});
}
