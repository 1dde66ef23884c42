/*
 * Drives each typed APIManager call against the reference service and checks what it sends, how it
 * decodes replies of each status, which shared response objects it resets on failure, and what it
 * logs. The fixture starts the service with a server certificate from the test PKI and has it
 * require client certificates under the PKI root, stores and reloads the client identity, and
 * clears the shared verification and test-push answers so that one test's results cannot leak into
 * the next. requestsTo and bodyOf read back what the service received; apiErrorOf captures the
 * APIError a call throws.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/AppConstants.h"
#include "quellora/ApprovalRequest.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalResultData.h"
#include "quellora/AuthenticationDecisionRequest.h"
#include "quellora/AuthenticationDecisionResultData.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "service/APIManager.h"
#include "service/HealthCheckResponse.h"
#include "service/TLSSessionManager.h"
#include "service/models/OktaRegistrationRequest.h"
#include "service/models/OktaRegistrationResponse.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora {
namespace {

using nlohmann::json;
using testing::ReferenceService;
using testing::ScriptedAnswer;

// Paths are relative to the service's base URL; requestsTo adds the leading slash the service
// records.
const std::string kVerifyPath = "verifi/api/verification";
const std::string kAuthPath = "auth/api/auth";
const std::string kApprovalPath = "ApprovalResponseFunction";
const std::string kDecisionPath = "AuthenticationResponseFunction";
const std::string kOktaPath = "okta-registration";
const std::string kTestPushPath = "ApprovalRequestTestingFunction";
// The member id, email and phone double as values that must never appear in full in the exported
// log.
const std::string kMemberId = "MEMBER-0123456789";
const std::string kEmail = "person@example.org";
const std::string kPhone = "+15550101234";

class TypedCallsTest : public testing::PinnedServiceFixture {
 protected:
  TypedCallsTest() {
    ReferenceService::Configuration configuration;
    configuration.server = pki.issueServerCertificate();
    // Listing the root as client authority makes the service ask for and check a client
    // certificate.
    configuration.clientAuthorities = {pki.rootCertificate()};
    startService(std::move(configuration));
    storeClientIdentity();
    // Reloads so the identity stored on the line above is the one in use, rather than whatever
    // state the shared manager held before.
    TLSSessionManager::shared().clearAndReloadIdentity();
    // The shared answers are reset here because some failure paths below check that they fall back
    // to these defaults.
    VerificationResponse::shared()->setVerificationData({});
    ApprovalRequestTestingResponse::shared().setApprovalData({});
  }

  static VerificationRequest verificationRequest() {
    VerificationRequest request;
    request.clientId = 41;
    request.clientGroupId = 42;
    // A 4000-character front image lets the tests check that the body carries it in full while the
    // kept summary only records its length.
    request.frontImageBase64 = std::string(4000, 'F');
    request.faceImageBase64 = "RkFDRQ==";
    request.documentType = 2;
    request.deviceId = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
    request.fcmToken = "push-token";
    request.oktaId = "okta-1";
    request.accountNumber = kMemberId;
    return request;
  }

  std::vector<testing::ReceivedRequest> requestsTo(const std::string& path) const {
    std::vector<testing::ReceivedRequest> found;
    for (auto& request : service->receivedRequests()) {
      // The service records paths with a leading slash, so the comparison adds one.
      if (request.path == "/" + path) found.push_back(request);
    }
    return found;
  }

  static json bodyOf(const testing::ReceivedRequest& request) { return json::parse(request.body); }

  // Resets the shared manager and swaps in an empty in-memory keychain, so no identity is either
  // loaded or stored.
  static void forgetIdentity() {
    TLSSessionManager::shared().resetForTesting();
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  }

  APIManager api;
};

// Returns the APIError that call throws. If nothing is thrown, it records a test failure and
// returns a default error only so the caller still has one to inspect.
template <class F>
APIError apiErrorOf(F&& call) {
  try {
    call();
  } catch (const APIError& error) {
    return error;
  }
  ADD_FAILURE() << "no APIError";
  return APIError::invalidData();
}

TEST_F(TypedCallsTest, VerifyPostsTextsOverMutualTLSAndDecodesA200) {
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data":
      {"statusCode": 200, "message": "Verified", "payload": "{\"accountNumber\":\"M\"}"}, "extra": 1})"));
  const auto response = api.verify(url(kVerifyPath), verificationRequest());

  // A 200 reply carrying verification_data yields a new response object, not the shared fallback
  // instance.
  ASSERT_NE(response, VerificationResponse::shared());
  EXPECT_EQ(response->verificationData(),
            (VerificationResponse::VerificationData{200, "Verified", R"({"accountNumber":"M"})"}));
  const auto received = requestsTo(kVerifyPath);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].clientCertificatePresented);
  const json body = bodyOf(received[0]);
  // Every body value is a string: documentType 2 goes out as "2", and the absent back image and
  // device model go out as empty strings. clientId and clientGroupId are not sent in the body.
  EXPECT_EQ(body, json({{"frontImageBase64", std::string(4000, 'F')},
                        {"backImageBase64", ""},
                        {"faceImageBase64", "RkFDRQ=="},
                        {"documentType", "2"},
                        {"deviceId", "6F9619FF-8B86-4D11-B42D-00C04FC964FF"},
                        {"deviceModel", ""},
                        {"fcmToken", "push-token"},
                        {"accountNumber", kMemberId},
                        {"oktaId", "okta-1"}}));
  // The facade announced the body as it went out, images at full length, and kept only its summary after.
  std::vector<json> announced;
  // The observer is added after the call returned and still receives the notification, so the
  // notification was queued on the main queue and is delivered only when the queue is drained
  // below.
  const auto subscription = platform::Services::current().notificationCenter()->addObserver(
      std::string(QuelloraSDK::verificationRequestWillSendNotification),
      [&](const platform::Notification& note) { announced.push_back(note.userInfo); });
  services.drainMainQueue();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(json::parse(announced[0]["payload"].get<std::string>()), body);
  // Once sent, the full payload is not kept; only the summary remains, with each image replaced by
  // its length, such as 4000 chars.
  EXPECT_FALSE(QuelloraSDK::shared().lastVerificationRequestPayload());
  EXPECT_EQ(QuelloraSDK::shared().lastVerificationRequestPayloadSummary()->at("frontImageBase64"),
            "<base64: 4000 chars>");
}

TEST_F(TypedCallsTest, VerifyRepliesOtherThanAPlain200) {
  auto request = verificationRequest();
  // Without a document type the body carries "1", and without an okta id the key is left out of
  // the body entirely.
  request.documentType.reset();
  request.oktaId.reset();
  service->scriptOnce(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data":
      {"statusCode": 601, "message": "MRZ", "payload": null}})"));
  const auto nullPayload = api.verify(url(kVerifyPath), request);
  EXPECT_EQ(nullPayload->verificationData(), (VerificationResponse::VerificationData{601, "MRZ", std::nullopt}));
  EXPECT_EQ(bodyOf(requestsTo(kVerifyPath).back())["documentType"], "1");
  EXPECT_FALSE(bodyOf(requestsTo(kVerifyPath).back()).contains("oktaId"));

  // A 200 reply without verification_data is a decodingError, and the shared response keeps its
  // empty data.
  service->scriptOnce(kVerifyPath, ScriptedAnswer::json(200, R"({"statusCode": 200})"));
  EXPECT_EQ(apiErrorOf([&] { api.verify(url(kVerifyPath), request); }).kind(), APIError::Kind::decodingError);
  EXPECT_EQ(VerificationResponse::shared()->verificationData(), VerificationResponse::VerificationData{});

  // A non-200 status ignores whatever the body says: the call returns the shared response filled
  // with the status and a fixed message, with no payload.
  service->scriptOnce(kVerifyPath, ScriptedAnswer::json(500, R"({"verification_data":
      {"statusCode": 200, "message": "ignored"}})"));
  const auto failed = api.verify(url(kVerifyPath), request);
  EXPECT_EQ(failed, VerificationResponse::shared());
  EXPECT_EQ(failed->verificationData(),
            (VerificationResponse::VerificationData{500, "Error while attempting to verify", std::nullopt}));
}

TEST_F(TypedCallsTest, OktaIdTravelsOnlyWithTheFacadeFlag) {
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data": {"statusCode": 200, "message": ""}})"));
  // With the last configure argument false, the okta id stays out of the body even though the
  // request carries one.
  QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "", service->registrationBaseURL(), "",
                                  41, 42, false);
  api.verify(url(kVerifyPath), verificationRequest());
  EXPECT_FALSE(bodyOf(requestsTo(kVerifyPath).back()).contains("oktaId"));
}

TEST_F(TypedCallsTest, VerifyWithoutFrontImageCapturesAndSendsNothing) {
  auto request = verificationRequest();
  // A missing front image fails with invalidData before anything is captured or sent.
  request.frontImageBase64.reset();
  EXPECT_EQ(apiErrorOf([&] { api.verify(url(kVerifyPath), request); }).kind(), APIError::Kind::invalidData);
  EXPECT_FALSE(QuelloraSDK::shared().lastVerificationRequestPayload());
  EXPECT_FALSE(QuelloraSDK::shared().lastVerificationRequestPayloadSummary());
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(TypedCallsTest, AnEmptyBaseURLGivesARelativeURLTheTransportRefuses) {
  // A URL with only a path is refused by the transport with invalidURL, so nothing reaches the
  // service.
  const auto relative = platform::URL::parse("/" + kVerifyPath);
  ASSERT_TRUE(relative);
  try {
    api.verify(*relative, verificationRequest());
    FAIL() << "sent";
  } catch (const platform::HTTPError& error) {
    EXPECT_EQ(error.kind(), platform::HTTPError::Kind::invalidURL) << error.what();
  }
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(TypedCallsTest, AuthenticateReplacesTheQueryWithEncodedItemsInOrder) {
  service->script(kAuthPath, ScriptedAnswer::json(200, R"({"authentication_data":
      {"statusCode": 200, "message": "ok", "payload": "[{\"AccountId\":1,\"AccountActive\":1,\"DeviceId\":\"d\"}]"}})"));
  // The account number holds a space, &, = and #; percent-encoding keeps it from adding query
  // items or cutting off the query.
  const AuthenticationRequest request{7, 9, "M 1&clientId=8#x", "device-1", "x86_64", "push"};
  // The query already on the URL, including its own clientId=3, is replaced rather than merged.
  const auto reply = api.authenticate(platform::URL::parse(service->url(kAuthPath) + "?old=1&clientId=3").value(), request);
  EXPECT_EQ(reply.authenticationData().statusCode, 200);
  const auto received = requestsTo(kAuthPath);
  ASSERT_EQ(received.size(), 1u);
  // The query carries clientId, clientGroupId and accountNumber in that order; the body holds only
  // the device id and model, so the push token is not sent.
  EXPECT_EQ(received[0].query, "clientId=7&clientGroupId=9&accountNumber=M%201%26clientId%3D8%23x");
  EXPECT_EQ(bodyOf(received[0]), json({{"deviceId", "device-1"}, {"deviceModel", "x86_64"}}));
  EXPECT_TRUE(received[0].clientCertificatePresented);

  // A 401 becomes an httpError that carries the status, and the failure is logged with that
  // status.
  service->scriptOnce(kAuthPath, ScriptedAnswer::json(401, "{}"));
  const APIError error = apiErrorOf([&] { api.authenticate(url(kAuthPath), request); });
  EXPECT_EQ(error.kind(), APIError::Kind::httpError);
  EXPECT_EQ(error.status(), 401);
  const auto messages = logMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Authentication HTTP Error: 401"), messages.end());
}

TEST_F(TypedCallsTest, ApprovalAndDecisionSendTextBodiesAndReadLenientReplies) {
  // The approval reply is read leniently: numbers written as strings are accepted, and a
  // clientGroupId that is not a number becomes 0.
  service->script(kApprovalPath, ScriptedAnswer::json(200, R"({"statusCode": "200", "message": "ok",
      "requestId": 42, "clientId": "7", "clientGroupId": "x", "responseValue": "Approved"})"));
  // A request without a client group id sends "1" for it.
  const auto approval = api.approval(url(kApprovalPath), ApprovalRequest{7, std::nullopt, "dev", 42, "Approved"});
  EXPECT_EQ(approval, (ApprovalResultData{200, "ok", 42, 7, 0, "Approved"}));
  EXPECT_EQ(bodyOf(requestsTo(kApprovalPath).back()),
            json({{"clientId", "7"}, {"clientGroupId", "1"}, {"deviceId", "dev"}, {"requestId", "42"},
                  {"responseValue", "Approved"}}));

  // The decision reply's challengeId, sent as the string "17", is read back as 17; every other
  // string field of the expected result is empty.
  service->script(kDecisionPath, ScriptedAnswer::json(200, R"({"status": "SUCCESS", "challengeId": "17", "userId": 5})"));
  AuthenticationDecisionRequest decision;
  decision.challengeId = 17;
  decision.userResponse = "APPROVED";
  const auto acknowledged = api.authenticationResponse(url(kDecisionPath), decision);
  EXPECT_EQ(acknowledged, (AuthenticationDecisionResultData{"SUCCESS", "", 17, "", ""}));
  // The decision body sends empty strings for the unset userId and stateToken, and always adds
  // provider "Okta".
  EXPECT_EQ(bodyOf(requestsTo(kDecisionPath).back()),
            json({{"challengeId", "17"}, {"userId", ""}, {"userResponse", "APPROVED"}, {"stateToken", ""},
                  {"provider", "Okta"}}));

  service->scriptOnce(kDecisionPath, ScriptedAnswer::json(500, "{}"));
  // A 500 makes the decision call throw an error that carries that status.
  EXPECT_EQ(apiErrorOf([&] { api.authenticationResponse(url(kDecisionPath), decision); }).status(), 500);
}

TEST_F(TypedCallsTest, ApprovalReloadsAStoredIdentityAndFailsWithoutOne) {
  service->script(kApprovalPath, ScriptedAnswer::json(200, R"({"message": "", "responseValue": ""})"));
  // Resetting only the manager leaves the identity in the keychain, so approval must find the
  // certificate not loaded and reload it.
  TLSSessionManager::shared().resetForTesting();  // stored but not loaded
  api.approval(url(kApprovalPath), ApprovalRequest{});
  auto messages = logMessages();
  const auto logged = [&](const std::string& line) {
    return std::find(messages.begin(), messages.end(), line) != messages.end();
  };
  EXPECT_TRUE(logged("🔐 [APIManager.approval] Certificate not loaded, attempting to reload..."));
  EXPECT_TRUE(logged("🔐 [APIManager.approval] Certificate reloaded successfully"));
  EXPECT_EQ(requestsTo(kApprovalPath).size(), 1u);

  // After forgetIdentity, approval fails with certificateError before sending, so the request
  // count is still 1.
  forgetIdentity();
  const APIError error = apiErrorOf([&] { api.approval(url(kApprovalPath), ApprovalRequest{}); });
  EXPECT_EQ(error.kind(), APIError::Kind::certificateError);
  EXPECT_NE(std::string(error.what()).find("Client certificate not available for approval"), std::string::npos);
  messages = logMessages();
  EXPECT_TRUE(logged("🔐 [APIManager.approval] Failed to load certificate for approval"));
  EXPECT_EQ(requestsTo(kApprovalPath).size(), 1u);
}

TEST_F(TypedCallsTest, RegisterOktaReadsTheEnvelopeBodyWhateverItsStatus) {
  const OktaRegistrationRequest request{"user-0123456789", kEmail, kPhone, kMemberId};
  // This scripted answer is a lambda envelope with status 400.
  service->scriptOnce(kOktaPath, ScriptedAnswer::lambda(400, R"({"status": "FAILURE", "error": "incomplete",
      "missing": ["phoneNumber"], "hint": "h"})"));
  // Even at 400 the envelope body is decoded and returned, including the list of missing fields.
  const auto failure = api.registerOkta(url(kOktaPath), request);
  EXPECT_EQ(failure.missing, std::vector<std::string>{"phoneNumber"});
  EXPECT_FALSE(failure.isSuccessful());
  EXPECT_EQ(bodyOf(requestsTo(kOktaPath).back()),
            json({{"userId", "user-0123456789"}, {"userEmail", kEmail}, {"phoneNumber", kPhone}, {"memberId", kMemberId}}));

  // At 500 the call throws httpError even though the body reports SUCCESS.
  service->scriptOnce(kOktaPath, ScriptedAnswer::lambda(500, R"({"status": "SUCCESS"})"));
  const APIError error = apiErrorOf([&] { api.registerOkta(url(kOktaPath), request); });
  EXPECT_EQ(error.kind(), APIError::Kind::httpError);
  EXPECT_EQ(error.status(), 500);

  // The lower-case "success" status still yields the user id.
  service->scriptOnce(kOktaPath, ScriptedAnswer::lambda(200, R"({"status": "success", "userId": "okta-user-42"})"));
  EXPECT_EQ(api.registerOkta(url(kOktaPath), request).userId, "okta-user-42");

  const auto messages = logMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🟠 ❌ Okta Registration HTTP Error: 500"), messages.end());
  // The log line shows how the lower-case status from the last reply is recorded.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🟠   - status: Optional(\"success\")"), messages.end());
}

TEST_F(TypedCallsTest, RegisterOktaWithoutIdentitySendsNothing) {
  // Without an identity, registerOkta fails with networkError before sending, and does not load an
  // identity as approval does.
  forgetIdentity();
  const APIError error = apiErrorOf(
      [&] { api.registerOkta(url(kOktaPath), OktaRegistrationRequest{std::nullopt, std::nullopt, std::nullopt, "m"}); });
  EXPECT_EQ(error.kind(), APIError::Kind::networkError);
  EXPECT_NE(std::string(error.what()).find("Client certificate not found"), std::string::npos);
  EXPECT_TRUE(service->receivedRequests().empty());
  EXPECT_FALSE(TLSSessionManager::shared().hasCertificate());  // no reload attempted or possible
}

TEST_F(TypedCallsTest, TestPushPostsTheRecordAndAFailureResetsTheSharedAnswer) {
  const ApprovalRequestTestingRequest request{41, 42, "D", "Approval Request", "This is a test approval request."};
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(200, R"({"requestId": 17, "success": false})"));
  EXPECT_EQ(api.sendApprovalRequest(url(kTestPushPath), request).approvalData(), (ApprovalRequestData{17, false}));
  // The body sent is exactly the request's own encode output.
  EXPECT_EQ(bodyOf(requestsTo(kTestPushPath).back()), request.encode());

  // The shared answer is set to a non-default value first, so that the reset after the 500 below
  // can be seen.
  ApprovalRequestTestingResponse::shared().setApprovalData({5, true});
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(500, "{}"));
  EXPECT_EQ(apiErrorOf([&] { api.sendApprovalRequest(url(kTestPushPath), request); }).status(), 500);
  EXPECT_EQ(ApprovalRequestTestingResponse::shared().approvalData(), ApprovalRequestData{});
}

TEST_F(TypedCallsTest, HealthCheckIsAPlainGetDecodedWhateverTheStatus) {
  platform::HTTPSessionConfiguration configuration;
  const Bytes intermediate = pki.intermediateCertificate();
  // Installs a platform session that trusts any chain containing the test intermediate; the health
  // check is expected to reach the service through this session.
  configuration.serverTrust = [intermediate](const platform::ServerTrust& trust) {
    return std::find(trust.certificateChain.begin(), trust.certificateChain.end(), intermediate) !=
           trust.certificateChain.end();
  };
  platform::Services::current().setHTTPSession(platform::HTTPSession::create(configuration));
  // A 503 reply is still decoded into a response rather than thrown.
  service->script("health", ScriptedAnswer::json(503, R"({"statusCode": 503, "message": "down"})"));
  const HealthCheckResponse reply = api.healthCheck(url("health"));
  EXPECT_EQ(reply.statusCode, 503);
  EXPECT_EQ(reply.message, "down");
  const auto received = requestsTo("health");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  // The health check is a GET and presents no client certificate.
  EXPECT_FALSE(received[0].clientCertificatePresented);

  service->script("health", ScriptedAnswer::json(200, "not json"));
  // Text that is not JSON makes the health check throw DecodingError rather than an APIError.
  EXPECT_THROW(api.healthCheck(url("health")), DecodingError);
}

TEST_F(TypedCallsTest, AnApprovalDuringAHeldVerificationLetsItFinish) {
  // The verify answer is held for 30 seconds unless released, which is longer than the 20 seconds
  // the test waits below for the request to arrive.
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data": {"statusCode": 200, "message": "late"}})")
                                   .delayed(std::chrono::seconds(30)));
  service->script(kApprovalPath, ScriptedAnswer::json(200, R"({"message": "", "responseValue": "Deny"})"));
  auto verification = std::async(std::launch::async, [&] { return api.verify(url(kVerifyPath), verificationRequest()); });
  ASSERT_TRUE(service->waitForRequests(1, std::chrono::seconds(20)));
  // The approval completes while the verification is still held, so the two calls do not wait on
  // each other.
  EXPECT_EQ(api.approval(url(kApprovalPath), ApprovalRequest{}).responseValue, "Deny");
  service->releaseHeldAnswers();
  // After the held answer is released, the verification finishes with its own reply.
  EXPECT_EQ(verification.get()->verificationData().message, "late");
}

TEST_F(TypedCallsTest, TheExportedLogHoldsNoFullMemberIdEmailOrPhone) {
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data": {"statusCode": 200, "message": ""}})"));
  service->script(kAuthPath, ScriptedAnswer::json(200, R"({"authentication_data": {"statusCode": 200, "message": "", "payload": "[]"}})"));
  service->script(kOktaPath, ScriptedAnswer::lambda(200, R"({"status": "SUCCESS", "userId": "OKTAUSER-987654321"})"));
  api.verify(url(kVerifyPath), verificationRequest());
  api.authenticate(url(kAuthPath), AuthenticationRequest{7, 9, kMemberId, "DEVICE-555555555", "x86_64", std::nullopt});
  api.registerOkta(url(kOktaPath), OktaRegistrationRequest{"USERID-4444444444", kEmail, kPhone, kMemberId});
  logMessages();
  const std::string exported = LogManager::shared().exportLogs();
  for (const std::string& secret :
       {kMemberId, kEmail, kPhone, std::string("USERID-4444444444"), std::string("OKTAUSER-987654321"),
        std::string("DEVICE-555555555")}) {
    // None of the raw identifiers, whether sent or received, may appear in the exported log.
    EXPECT_EQ(exported.find(secret), std::string::npos) << secret;
  }
  // The export still holds the URL and request body lines, so the absence of the secrets is not
  // simply an empty log.
  EXPECT_NE(exported.find("🔐 AUTHENTICATION URL: "), std::string::npos);
  EXPECT_NE(exported.find("🟠 Request Body: "), std::string::npos);
}

}  // namespace
}  // namespace Quellora
