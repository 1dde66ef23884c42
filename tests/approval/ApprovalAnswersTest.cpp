/*
 * Tests the services that answer approval requests: approval responses, decisions, test pushes,
 * plain sends and the host settings readers. Every test runs against the fixture's reference
 * service. testPush asks the service to push a request and returns its id, and pushed hands an id
 * to the shared notification state and drains the main queue. Checks compare the parsed replies
 * with the JSON bodies the service received, cover the failure paths, and confirm which device,
 * keychain and user defaults each service reads.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "approval/HostSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalResponse.h"
#include "quellora/AuthenticationResponseService.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/SendApprovalRequest.h"
#include "approval/OktaRegistrationManager.h"
#include "platform/device/DeviceInfo.h"
#include "service/HostResponse.h"
#include "tests/approval/ApprovalServiceFixture.h"

namespace Quellora {
namespace {

using nlohmann::json;
using testing::ScriptedAnswer;

const std::string kApprovalPath = "ApprovalResponseFunction";
const std::string kDecisionPath = "AuthenticationResponseFunction";
const std::string kTestPushPath = "ApprovalRequestTestingFunction";

class ApprovalAnswersTest : public testing::ApprovalServiceFixture {
 protected:
  // A test push through the kept answer; its request id.
  int64_t testPush() {
    // EXPECT rather than ASSERT, since ASSERT needs a void function. On failure the test goes on
    // with whatever id approvalData then holds.
    EXPECT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    return ApprovalRequestTestingResponse::shared().approvalData().requestId;
  }
};

TEST_F(ApprovalAnswersTest, AnswersToAPushedRequestAreAcknowledgedAndOthersRefused) {
  const int64_t id = testPush();
  // The service records each id it pushed, and answers for a recorded id are acknowledged.
  EXPECT_TRUE(service->pushedRequestIds().contains(id));
  EXPECT_TRUE(ApprovalRequestTestingResponse::shared().approvalData().success);
  pushed(id);

  // Any response value, even lowercase or empty, is passed through as given and acknowledged for a
  // pushed id.
  for (const std::string value : {"Approved", "Deny", "approved", ""}) {
    const auto reply = ApprovalResponse::shared().sendApprovalResponse(value, id);
    ASSERT_TRUE(reply) << value;
    EXPECT_EQ(reply->statusCode, 200) << value;  // sent back as numeric text
    EXPECT_EQ(reply->requestId, id);
    EXPECT_EQ(reply->clientId, 7);
    EXPECT_EQ(reply->responseValue, value);
    // Every body field is a string, ids included, unlike the test push body, where the client ids
    // are numbers.
    EXPECT_EQ(bodiesTo(kApprovalPath).back(), json({{"clientId", "7"},
                                                    {"clientGroupId", "9"},
                                                    {"deviceId", "6F9619FF-8B86-4D11-B42D-00C04FC964FF"},
                                                    {"requestId", std::to_string(id)},
                                                    {"responseValue", value}}));
  }

  // Without an id the request goes as "0", which was never pushed. The 404 reply still decodes, so
  // the result is present, not empty.
  const auto refused = ApprovalResponse::shared().sendApprovalResponse("Approved", std::nullopt);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->statusCode, 404);
  EXPECT_EQ(bodiesTo(kApprovalPath).back()["requestId"], "0");
}

// The id passed in is sent even after pushed moved the shared state to a later id, for both
// answers and decisions.
TEST_F(ApprovalAnswersTest, AnswersCarryTheGivenRequestIdWhateverTheSharedStateHolds) {
  const int64_t shown = testPush();
  const int64_t later = testPush();
  pushed(later);  // the shared state moved on to another request
  // A decision names a member, so one is enrolled.
  enrol("MEMBER-1");
  ASSERT_TRUE(ApprovalResponse::shared().sendApprovalResponse("Approved", shown));
  EXPECT_EQ(bodiesTo(kApprovalPath).back()["requestId"], std::to_string(shown));
  ASSERT_TRUE(AuthenticationResponseService::shared().sendAuthenticationResponse("Approved", shown));
  EXPECT_EQ(bodiesTo(kDecisionPath).back()["challengeId"], std::to_string(shown));
}

// By default every service uses the platform's current device and a keychain under the legacy
// service, so all read the same member id.
TEST_F(ApprovalAnswersTest, TheServicesNameTheirDeviceKeychainAndHostSettings) {
  const auto device = platform::Services::current().device();
  EXPECT_EQ(ApprovalResponse::shared().device(), device);
  EXPECT_EQ(AuthenticationResponseService::shared().device(), device);
  EXPECT_EQ(ApprovalRequestTestingResponse::shared().device(), device);
  EXPECT_EQ(SendApprovalRequest().device(), device);
  EXPECT_EQ(AuthenticationResponse().device(), device);
  EXPECT_EQ(OktaRegistrationManager::shared().device(), device);
  enrol("MEMBER-1");  // the keychain service of the member ids
  for (const KeychainHelper& keychain :
       {ApprovalResponse::shared().keychain(), AuthenticationResponseService::shared().keychain(),
        ApprovalRequestTestingResponse::shared().keychain(), SendApprovalRequest().keychain()}) {
    EXPECT_EQ(keychain.value(kMemberKey), "MEMBER-1");
  }

  // With nothing stored, the account number is empty and the environment is Sandbox. The setters
  // write through to user defaults, and the getters read them back.
  auto& decisions = AuthenticationResponseService::shared();
  EXPECT_EQ(decisions.accountNumber(), "");
  EXPECT_EQ(decisions.appEnvironment(), Environment::Sandbox);
  decisions.setAccountNumber("HOST-MEMBER-2");
  decisions.setAppEnvironment(Environment::QA);
  EXPECT_EQ(platform::Services::current().userDefaults()->string("accountNumber"), "HOST-MEMBER-2");
  EXPECT_EQ(platform::Services::current().userDefaults()->string("appEnvironment"),
            std::string(rawValue(Environment::QA)));
  EXPECT_EQ(decisions.accountNumber(), "HOST-MEMBER-2");
  EXPECT_EQ(decisions.appEnvironment(), Environment::QA);
}

// setDevice overrides the device for this instance, and a copy keeps it. A nil vendor id sends an
// empty deviceId, and nullptr falls back to the platform's device.
TEST_F(ApprovalAnswersTest, TheTestPushNamesTheDeviceItIsGiven) {
  ApprovalRequestTestingResponse kept;
  auto device = std::make_shared<platform::DeviceInfo>(*platform::Services::current().device());
  device->identifierForVendor = "0E4D5C2A-1B3F-4A6E-9C8D-7F2B1A0E3D4C";
  kept.setDevice(device);
  EXPECT_EQ(kept.device(), device);
  EXPECT_EQ(ApprovalRequestTestingResponse(kept).device(), device);
  EXPECT_TRUE(kept.sendApprovalRequest());
  EXPECT_EQ(bodiesTo(kTestPushPath).back()["deviceId"], "0E4D5C2A-1B3F-4A6E-9C8D-7F2B1A0E3D4C");

  auto withoutVendorId = std::make_shared<platform::DeviceInfo>(*device);
  withoutVendorId->identifierForVendor.reset();
  kept.setDevice(withoutVendorId);
  EXPECT_TRUE(kept.sendApprovalRequest());
  EXPECT_EQ(bodiesTo(kTestPushPath).back()["deviceId"], "");

  kept.setDevice(nullptr);  // back to the platform's current device
  EXPECT_EQ(kept.device(), platform::Services::current().device());
  EXPECT_TRUE(kept.sendApprovalRequest());
  EXPECT_EQ(bodiesTo(kTestPushPath).back()["deviceId"], "6F9619FF-8B86-4D11-B42D-00C04FC964FF");

  // setKeychain changes only this instance; the shared one keeps the legacy service.
  const KeychainHelper other("com.example.host");
  kept.setKeychain(other);
  EXPECT_EQ(kept.keychain().service(), "com.example.host");
  EXPECT_EQ(ApprovalRequestTestingResponse::shared().keychain().service(), KeychainHelper::legacyService);
}

// The mirror starts with status 0 and can be set by the host. Decoding an answer whose success is
// false builds a mirror of 200 with "Failed".
TEST_F(ApprovalAnswersTest, TheTestPushMirrorIsSetByTheAnswerOrTheHost) {
  ApprovalRequestTestingResponse kept;
  EXPECT_EQ(kept.approvalRequestTestingRequest().statusCode, 0);
  kept.setApprovalRequestTestingRequest(HostResponse{201, "set by the host", "p"});
  const HostResponse mirror = kept.approvalRequestTestingRequest();
  EXPECT_EQ(mirror.statusCode, 201);
  EXPECT_EQ(mirror.message, "set by the host");
  EXPECT_EQ(mirror.payload, "p");
  const auto decoded = ApprovalRequestTestingResponse::decode(json{{"requestId", 4}, {"success", false}});
  EXPECT_EQ(decoded.approvalRequestTestingRequest().statusCode, 200);
  EXPECT_EQ(decoded.approvalRequestTestingRequest().message, "Failed");
}

// A 500 reply and a reply without "message" both give nothing. The bad URL fails before sending,
// so only two bodies reach the service.
TEST_F(ApprovalAnswersTest, ApprovalFailuresGiveNothing) {
  service->scriptOnce(kApprovalPath, ScriptedAnswer::json(500, R"({"message":"down"})"));
  EXPECT_FALSE(ApprovalResponse::shared().sendApprovalResponse("Approved", 1));
  service->scriptOnce(kApprovalPath, ScriptedAnswer::json(200, R"({"statusCode":200,"responseValue":"Approved"})"));
  EXPECT_FALSE(ApprovalResponse::shared().sendApprovalResponse("Approved", 1));  // no "message"
  AppConstants::setApprovalResponseUrl("https://bad host");
  EXPECT_FALSE(ApprovalResponse::shared().sendApprovalResponse("Approved", 1));
  EXPECT_EQ(bodiesTo(kApprovalPath).size(), 2u);
}

// The keychain member wins over the host's accountNumber default. "Approved" goes as "APPROVED",
// with an empty stateToken and provider "Okta".
TEST_F(ApprovalAnswersTest, DecisionsNameTheEnrolledMemberElseTheHostDefault) {
  const int64_t id = testPush();
  pushed(id);
  auto defaults = platform::Services::current().userDefaults();
  defaults->set("accountNumber", "HOST-MEMBER-1");
  enrol("KEYCHAIN-MEMBER-1");

  const auto approved = AuthenticationResponseService::shared().sendAuthenticationResponse("Approved", id);
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->status, "SUCCESS");
  EXPECT_EQ(approved->challengeId, id);  // read from numeric text
  EXPECT_EQ(bodiesTo(kDecisionPath).back(), json({{"challengeId", std::to_string(id)},
                                                  {"userId", "KEYCHAIN-MEMBER-1"},
                                                  {"userResponse", "APPROVED"},
                                                  {"stateToken", ""},
                                                  {"provider", "Okta"}}));

  // With the keychain entry gone, the host default is named, and "Deny" goes as "DENIED".
  memberStore().remove(kMemberKey);
  const auto denied = AuthenticationResponseService::shared().sendAuthenticationResponse("Deny", id);
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->userResponse, "DENIED");
  EXPECT_EQ(bodiesTo(kDecisionPath).back()["userId"], "HOST-MEMBER-1");
  EXPECT_EQ(bodiesTo(kDecisionPath).back()["userResponse"], "DENIED");

  // Without a request id the challenge goes as "0", which the service does not know.
  const auto unknown = AuthenticationResponseService::shared().sendAuthenticationResponse("APPROVED", std::nullopt);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, "FAILURE");
  EXPECT_EQ(bodiesTo(kDecisionPath).back()["challengeId"], "0");
  // Even "APPROVED" goes as DENIED, so of these three values only "Approved" maps to APPROVED.
  EXPECT_EQ(bodiesTo(kDecisionPath).back()["userResponse"], "DENIED");
}

// An empty host default and a keychain value that is not UTF-8 both count as no member, so nothing
// is sent.
TEST_F(ApprovalAnswersTest, ADecisionWithoutAnyMemberSendsNothing) {
  pushed(5);
  platform::Services::current().userDefaults()->set("accountNumber", "");
  EXPECT_FALSE(AuthenticationResponseService::shared().sendAuthenticationResponse("Approved", 5));
  memberStore().set(Bytes{0xFF, 0xFE, 0x80}, kMemberKey);  // not UTF-8: no member either
  EXPECT_FALSE(AuthenticationResponseService::shared().sendAuthenticationResponse("Approved", 5));
  EXPECT_TRUE(bodiesTo(kDecisionPath).empty());
}

// An answer with success false is still kept and the call returns true. The body sends numeric
// client ids, a fixed title and description, and a timeout of 30.
TEST_F(ApprovalAnswersTest, TestPushKeepsTheAnswerWhateverItsSuccessFlag) {
  auto& kept = ApprovalRequestTestingResponse::shared();
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(200, R"({"requestId": 17, "success": false})"));
  EXPECT_TRUE(kept.sendApprovalRequest());
  EXPECT_EQ(kept.approvalData(), (ApprovalRequestData{17, false}));
  EXPECT_EQ(bodiesTo(kTestPushPath).back(), json({{"clientId", 7},
                                                  {"clientGroupId", 9},
                                                  {"deviceId", "6F9619FF-8B86-4D11-B42D-00C04FC964FF"},
                                                  {"approvalTitle", "Approval Request"},
                                                  {"approvalDescription", "This is a test approval request."},
                                                  {"timeout", 30}}));

  // A missing success, a string requestId, a string success and an array are each rejected,
  // leaving the kept data unchanged.
  for (const char* answer : {R"({"requestId": 18})", R"({"requestId": "18", "success": true})",
                             R"({"requestId": 18, "success": "true"})", R"([18, true])"}) {
    service->scriptOnce(kTestPushPath, ScriptedAnswer::json(200, answer));
    EXPECT_FALSE(kept.sendApprovalRequest()) << answer;
    EXPECT_EQ(kept.approvalData(), (ApprovalRequestData{17, false})) << answer;
  }

  // A non-200 reply resets the kept data to its default.
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(404, R"({"message":"no"})"));
  EXPECT_FALSE(kept.sendApprovalRequest());
  EXPECT_EQ(kept.approvalData(), ApprovalRequestData{});
}

// A plain send pushes one request but does not store its answer in the shared test push data; a
// bad URL makes it fail.
TEST_F(ApprovalAnswersTest, SendKeepsNothing) {
  EXPECT_TRUE(SendApprovalRequest().send());
  EXPECT_EQ(ApprovalRequestTestingResponse::shared().approvalData(), ApprovalRequestData{});
  EXPECT_EQ(service->pushedRequestIds().size(), 1u);
  AppConstants::setApprovalRequestUrl("https://bad host");
  EXPECT_FALSE(SendApprovalRequest().send());
}

// Stored non-strings and unknown strings fall back to Sandbox. "qa-env" reads as QA, and lowercase
// "sandbox" reads as the separate Environment::sandbox case.
TEST_F(ApprovalAnswersTest, HostSettingsReadDefensively) {
  auto defaults = platform::Services::current().userDefaults();
  EXPECT_EQ(HostSettings::appEnvironment(), Environment::Sandbox);
  const std::vector<std::pair<json, Environment>> cases = {
      {5, Environment::Sandbox},          {"nonsense", Environment::Sandbox}, {nullptr, Environment::Sandbox},
      {"qa-env", Environment::QA},        {"sandbox", Environment::sandbox},
  };
  for (const auto& [stored, expected] : cases) {
    defaults->set("appEnvironment", stored);
    EXPECT_EQ(HostSettings::appEnvironment(), expected) << stored;
  }
  // A non-string accountNumber reads as none.
  defaults->set("accountNumber", 12);
  EXPECT_FALSE(HostSettings::accountNumber());
}

}  // namespace
}  // namespace Quellora
