/*
 * Drives the QuelloraSDK facade's direct calls against the reference service that EnrolmentFixture
 * starts. Each fixture installs the service transport, points the verification and authentication
 * base URLs at the service, and sets client ids 7 and 9. It also stores and loads a client
 * identity, and resets AppConstants on teardown. Tests script the service's answers, call the
 * facade, then check the recorded requests, notifications, logs and console output. Some tests
 * reset the TLS session and swap in an empty in-memory keychain to stand for a fresh install.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/imaging/PixelStore.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/AppConstants.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/FaceMeshResponse.h"
#include "quellora/MainQueue.h"
#include "quellora/NotificationCenter.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "service/APIError.h"
#include "service/CertificateManager.h"
#include "service/LogRedaction.h"
#include "service/ServiceTransportStartUp.h"
#include "service/TLSSessionManager.h"
#include "tests/service/EnrolmentFixture.h"

namespace Quellora {
namespace {

using nlohmann::json;
using testing::ScriptedAnswer;

// Paths carry no leading slash, the form requestsTo expects.
const std::string kVerifyPath = "verifi/api/verification";
const std::string kAuthPath = "auth/api/auth";
const std::string kTestPushPath = "ApprovalRequestTestingFunction";

// The facade's direct calls, through the calls the service layer installs, against the reference service.
class FacadeCallsTest : public testing::EnrolmentFixture {
 protected:
  FacadeCallsTest() {
    // The identity must be stored before clearAndReloadIdentity, so the session loads it and
    // direct calls can present a client certificate.
    ServiceTransportStartUp::install();
    AppConstants::setVerificationBaseUrl(service->baseURL());
    AppConstants::setAuthenticationBaseUrl(service->baseURL());
    AppConstants::setClientId(7);
    AppConstants::setClientGroupId(9);
    storeClientIdentity();
    TLSSessionManager::shared().clearAndReloadIdentity();
  }
  // Resets the URLs and ids set here, so they do not carry into other tests.
  ~FacadeCallsTest() override { AppConstants::resetForTesting(); }

  // The ids match those set on AppConstants in the constructor.
  static VerificationRequest verificationRequest() {
    VerificationRequest request;
    request.clientId = 7;
    request.clientGroupId = 9;
    request.frontImageBase64 = "RlJPTlQ=";
    request.deviceId = "device";
    request.accountNumber = "MEMBER-1";
    return request;
  }
  static AuthenticationRequest authenticationRequest() {
    return {7, 9, "MEMBER-1", "6F9619FF-8B86-4D11-B42D-00C04FC964FF", "iPhone15,2", std::nullopt};
  }

  QuelloraSDK& sdk = QuelloraSDK::shared();
};

TEST_F(FacadeCallsTest, VerifyAndAuthenticateGoToTheEnvironmentsEndpoints) {
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data":
      {"statusCode": 200, "message": "Verified", "payload": null}})"));
  const auto verified = sdk.verify(verificationRequest());
  EXPECT_EQ(verified->verificationData().message, "Verified");
  // The full payload is dropped after sending, while the summary of it stays readable.
  EXPECT_FALSE(sdk.lastVerificationRequestPayload());  // dropped once sent
  EXPECT_EQ(sdk.lastVerificationRequestPayloadSummary()->at("accountNumber"), "MEMBER-1");

  // Registers MEMBER-1 as active, so the authentication answer reports AccountActive 1.
  service->addMember("MEMBER-1", true);
  const AuthenticationResponse authenticated = sdk.authenticate(authenticationRequest());
  EXPECT_EQ(authenticated.authenticationData().statusCode, 200);
  // The payload arrives as a JSON string, parsed here into an array of records.
  EXPECT_EQ(json::parse(authenticated.authenticationData().payload)[0]["AccountActive"], 1);
  ASSERT_EQ(requestsTo(kAuthPath).size(), 1u);
  // The ids and account number travel in the query string of the single request.
  EXPECT_EQ(requestsTo(kAuthPath)[0].query, "clientId=7&clientGroupId=9&accountNumber=MEMBER-1");
}

// A host without the kit's screens runs the kit's main queue on its main thread: a
// verification made on another thread wakes it, and it is told of the request there.
TEST_F(FacadeCallsTest, AHostWithoutAScreenIsToldOfAVerificationOnTheThreadThatRunsTheMainQueue) {
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data":
      {"statusCode": 200, "message": "Verified", "payload": null}})"));
  std::vector<std::thread::id> toldOn;
  json summary;
  const Subscription willSend = NotificationCenter::defaultCenter().addObserver(
      std::string(QuelloraSDK::verificationRequestWillSendNotification),
      [&](const std::string&, const json&, const json& userInfo) {
        toldOn.push_back(std::this_thread::get_id());
        summary = userInfo["summary"];
      });
  // Empties the main queue first, so that the later runDue only runs what this verification posts.
  services.drainMainQueue();
  auto wakes = std::make_shared<std::atomic<int>>(0);  // a wake-up under way may outlive its replacement
  // Counts wake-ups instead of running the queue, so the test decides when and on which thread the
  // notification is delivered.
  MainQueue::setWakeUp([wakes] { ++*wakes; });
  // The thread is joined before any check, so the verification has completed and its notification
  // is only queued.
  std::thread([&] { sdk.verify(verificationRequest()); }).join();
  EXPECT_GT(*wakes, 0);
  // The queued item is due at the services clock's current time.
  EXPECT_EQ(MainQueue::nextDue(), platform::Services::current().clock()->now());
  EXPECT_TRUE(toldOn.empty()) << "told before the host ran its main queue";

  MainQueue::runDue();
  EXPECT_EQ(toldOn, std::vector<std::thread::id>{std::this_thread::get_id()});
  // The Base64 image is reduced to its length in the summary; the request's string is 8
  // characters.
  EXPECT_EQ(summary["frontImageBase64"], "<base64: 8 chars>");
  // A maximum time point means nothing is left due.
  EXPECT_EQ(MainQueue::nextDue(), std::chrono::system_clock::time_point::max());
  // Clears the wake-up so later tests do not call into this test's counter.
  MainQueue::setWakeUp({});
}

// A direct call presents the client certificate: on a fresh install one made before
// the enrolment has ended is cancelled, and once a certificate is stored, by
// ensureCertificateRegistered() (as the guide tells a host) or by the enrolment that
// configure started, the same call made again goes through.
TEST_F(FacadeCallsTest, OnAFreshInstallADirectCallGoesThroughOnceTheCertificateIsStored) {
  // The two ways a certificate can come to be stored.
  const std::vector<std::pair<std::string, std::function<void()>>> enrolments = {
      {"ensured", [&] { EXPECT_TRUE(sdk.ensureCertificateRegistered()); }},
      {"enrolled by configure", [] { CertificateManager::shared().checkAndGenerateCertificate(); }},
  };
  service->script(kVerifyPath, ScriptedAnswer::json(200, R"({"verification_data":
      {"statusCode": 200, "message": "Verified", "payload": null}})"));
  for (const auto& [name, enrol] : enrolments) {
    SCOPED_TRACE(name);
    // Resetting the TLS session and swapping in an empty keychain stands for a fresh install on
    // each pass.
    TLSSessionManager::shared().resetForTesting();
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
    // Requests accumulate across passes, so each pass counts from where the previous one stopped.
    const size_t sentBefore = requestsTo(kVerifyPath).size();
    try {
      sdk.verify(verificationRequest());
      ADD_FAILURE() << "verified without a client certificate";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), "Request was cancelled");
    }
    // The cancelled call never reached the service.
    EXPECT_EQ(requestsTo(kVerifyPath).size(), sentBefore);

    enrol();
    const auto verified = sdk.verify(verificationRequest());
    EXPECT_EQ(verified->verificationData().message, "Verified");
    ASSERT_EQ(requestsTo(kVerifyPath).size(), sentBefore + 1);
    // The retried call carried the newly stored client certificate.
    EXPECT_TRUE(requestsTo(kVerifyPath).back().clientCertificatePresented);
  }
}

TEST_F(FacadeCallsTest, AnUnbuildableEndpointIsInvalidDataAndSendsNothing) {
  AppConstants::setVerificationBaseUrl("https://bad host");
  AppConstants::setAuthenticationBaseUrl("https://bad host");
  // If nothing throws, requestCancelled comes back, a kind neither check expects, so the EXPECT_EQ
  // fails.
  const auto kindOf = [](auto&& call) {
    try {
      call();
    } catch (const APIError& error) {
      return error.kind();
    }
    return APIError::Kind::requestCancelled;
  };
  EXPECT_EQ(kindOf([&] { sdk.verify(verificationRequest()); }), APIError::Kind::invalidData);
  EXPECT_EQ(kindOf([&] { sdk.authenticate(authenticationRequest()); }), APIError::Kind::invalidData);
  // A URL that cannot be built fails before any traffic and leaves no payload recorded.
  EXPECT_TRUE(service->receivedRequests().empty());
  EXPECT_FALSE(sdk.lastVerificationRequestPayload());
}

TEST_F(FacadeCallsTest, UploadsAFaceMeshAndEnsuresAStoredCertificateWithoutTraffic) {
  // An 8 by 8 opaque single-colour image.
  const platform::imaging::Image photo(platform::imaging::makeBitmap(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255))));
  const FaceMeshResponse uploaded = sdk.uploadFaceMesh("session-1", "v 1 2 3", photo);
  EXPECT_EQ(uploaded.meshId, "mesh-1");
  sdk.uploadFaceMesh("session-2", "v 1 2 3");
  ASSERT_EQ(requestsTo("FaceMeshUploadFunction").size(), 2u);
  const json withPhoto = json::parse(requestsTo("FaceMeshUploadFunction")[0].body);
  EXPECT_EQ(withPhoto["sessionKey"], "session-1");
  EXPECT_TRUE(withPhoto["faceImageBase64"].get<std::string>().starts_with("/9j/"));
  // Without a photo the upload still sends the field, as an empty string.
  EXPECT_EQ(json::parse(requestsTo("FaceMeshUploadFunction")[1].body)["faceImageBase64"], "");

  // The fixture already stored an identity, so ensuring finds it and makes no LoadCertificate
  // request.
  EXPECT_TRUE(sdk.ensureCertificateRegistered());
  EXPECT_TRUE(requestsTo(kLoadCertificate).empty());
  EXPECT_EQ(countLogged("✅ Certificate ensured successfully"), 1u);
}

TEST_F(FacadeCallsTest, AFailedEnrolmentIsLoggedAndThrown) {
  // A fresh install, so ensuring must enrol, and the scripted 500 makes that enrolment fail.
  TLSSessionManager::shared().resetForTesting();
  platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  service->script(kLoadCertificate, ScriptedAnswer::json(500, R"({"message":"down"})"));
  EXPECT_THROW(sdk.ensureCertificateRegistered(), std::exception);
  ASSERT_FALSE(requestsTo(kLoadCertificate).empty());
  size_t failures = 0;
  // Exactly one message with the failure prefix is logged.
  for (const auto& message : logMessages()) failures += message.starts_with("❌ Certificate ensure failed: ");
  EXPECT_EQ(failures, 1u);
}

TEST_F(FacadeCallsTest, ATestPushIsSentWhateverTheServiceSaysOfIt) {
  ::testing::internal::CaptureStdout();
  const auto pushed = sdk.sendApprovalRequest();
  const std::string console = ::testing::internal::GetCapturedStdout();
  const std::string deviceId = *platform::Services::current().device()->identifierForVendor;
  // The console shows only the truncated device id, and the full id appears nowhere.
  EXPECT_NE(console.find("📋 Device ID: " + truncatedId(deviceId) + "\n"), std::string::npos) << console;
  EXPECT_EQ(console.find(deviceId), std::string::npos) << console;
  EXPECT_TRUE(pushed.success);
  ASSERT_TRUE(pushed.requestId);
  EXPECT_TRUE(service->pushedRequestIds().contains(*pushed.requestId));
  const json body = json::parse(requestsTo(kTestPushPath).back().body);
  EXPECT_EQ(body["approvalTitle"], "Test Approval Request");
  EXPECT_EQ(body["approvalDescription"], "This is a test approval request from the iOS SDK.");
  EXPECT_EQ(body["timeout"], 30);

  // A reply saying success false still yields a successful result with the generic message and the
  // reply's requestId.
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(200, R"({"requestId": 88, "success": false})"));
  const auto unsuccessful = sdk.sendApprovalRequest();
  EXPECT_TRUE(unsuccessful.success);
  EXPECT_EQ(unsuccessful.message, "Approval request sent successfully");
  EXPECT_EQ(unsuccessful.requestId, 88);

  // An error status gives a failed result with no request id.
  service->scriptOnce(kTestPushPath, ScriptedAnswer::json(404, R"({"message":"no"})"));
  const auto failed = sdk.sendApprovalRequest();
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.message.starts_with("Approval request failed: ")) << failed.message;
  EXPECT_FALSE(failed.requestId);

  // An approval URL that cannot be built gives its own message and no success.
  AppConstants::setApprovalRequestUrl("https://bad host");
  const auto unbuilt = sdk.sendApprovalRequest();
  EXPECT_EQ(unbuilt.message, "Failed to build approval request URL");
  EXPECT_FALSE(unbuilt.success);
}

}  // namespace
}  // namespace Quellora
