/*
 * Runs the SDK's verification round trip end to end against a reference service reached over
 * mutual TLS, with ID, passport and face captures built from fixture images. The fixture starts
 * the service, stores a client identity, configures the SDK for sandbox with client ids 41 and 42,
 * resets the shared PhotoID, Passport and FaceCapture records around each test and clears the
 * shared response's outcome and result first. verify runs verifyAccount on a worker while the test
 * thread drains the main queue, and sentBodies reads back the JSON bodies received on the
 * verification path. The tests cover request fields, result mapping, status codes, payload shapes,
 * keychain and identity failures, push tokens, demo mode, face mesh uploads, concurrent calls and
 * log redaction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/FaceCapture.h"
#include "capture/ScannedImage.h"
#include "documents/Passport.h"
#include "documents/PassportMRZData.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/foundation/ManualClock.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/keychain/SqliteDatabase.h"
#include "sdk/Base64.h"
#include "service/CertificateKeychainItems.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "service/KeychainHelper.h"
#include "service/LogRedaction.h"
#include "service/ServiceTransportStartUp.h"
#include "service/TLSSessionManager.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/FaceDrawing.h"
#include "tests/service/PinnedServiceFixture.h"
#include "verification/RunningVerifications.h"

namespace Quellora {
namespace {

using nlohmann::json;
using Outcome = VerificationResponse::Outcome;
using testing::ScriptedAnswer;
namespace fixtures = testing::fixtures;

// Received requests carry this path with a leading slash, which sentBodies adds when matching.
const std::string kPath = "verifi/api/verification";
// Keychain account of the stored member id in the sandbox environment; the trigger test matches
// the same text.
const std::string kMemberKey = "verification-sandbox";

platform::imaging::Image imageOf(const cv::Mat& picture) {
  return platform::imaging::Image(platform::imaging::makeBitmap(picture));
}

std::shared_ptr<ScannedImage> scanOf(const cv::Mat& picture) {
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(imageOf(picture));
  return scan;
}

// Only surname and given names vary between tests; every other MRZ field is fixed.
PassportMRZData mrz(std::string surname, std::string givenNames) {
  return PassportMRZData("P", "UTO", std::move(surname), std::move(givenNames), "L898902C3", "UTO", "740812", "F",
                         "120415", "ZE184226B", "1", std::string(44, '<'), std::string(44, '<'), "6");
}

// The payload goes in as a JSON string nested inside the envelope, so texts such as "[1,2]" or
// "not json" reach the SDK's payload reader unchanged; without a payload the key is left out.
std::string envelope(int64_t status, const std::optional<std::string>& payload) {
  json data = {{"statusCode", status}, {"message", "answer"}};
  if (payload) data["payload"] = *payload;
  return json({{"verification_data", data}}).dump();
}

class VerificationRoundTripTest : public testing::PinnedServiceFixture {
 protected:
  VerificationRoundTripTest() {
    ReferenceService::Configuration configuration;
    // The service demands a client certificate under the test PKI's root, so the client identity
    // is stored before the SDK makes any call.
    configuration.server = pki.issueServerCertificate();
    configuration.clientAuthorities = {pki.rootCertificate()};
    startService(std::move(configuration));
    storeClientIdentity();
    QuelloraSDK::shared().configure(Environment::sandbox, service->baseURL(), "", service->registrationBaseURL(), "",
                                    41, 42, true);
    // Draining lets main-queue work posted by configure finish before the test starts.
    services.drainMainQueue();
    PhotoID::shared().reset();
    Passport::shared().reset();
    FaceCapture::shared().reset();
    // Clearing outcome and result keeps member ids and tokens of an earlier test out of this one.
    response().setOutcome({});
    response().setResult(std::nullopt);
  }
  ~VerificationRoundTripTest() override {
    PhotoID::shared().reset();
    Passport::shared().reset();
    FaceCapture::shared().reset();
  }

  using ReferenceService = testing::ReferenceService;

  static VerificationResponse& response() { return *VerificationResponse::shared(); }

  // Passing std::nullopt leaves that licence name absent, which the naming tests rely on.
  void captureId(std::optional<std::string> first = "RIVER", std::optional<std::string> last = "STONE") {
    PhotoID::shared().setFrontScan(scanOf(fixtures::Documents::idFront().image));
    PhotoID::shared().setBackScan(scanOf(fixtures::Documents::idBack("ANSI 636000090002DL").image));
    PhotoIDLicence licence;
    licence.firstName = std::move(first);
    licence.lastName = std::move(last);
    PhotoID::shared().setLicence(licence);
  }
  void capturePassport() {
    Passport::shared().setPassportScan(scanOf(fixtures::Documents::passportPage({}).image));
    Passport::shared().setPassportMRZData(mrz("ERIKSSON", "ANNA MARIA"));
  }
  void captureFace() { FaceCapture::shared().setCapturedImage(imageOf(fixtures::FaceDrawing::draw({320, 400}))); }

  // Runs the round trip of `of` on a worker while this thread drives the main queue.
  VerificationResult verify(VerificationResponse& of = response()) {
    // verifyAccount needs work done on the main queue, which only this thread drains, so the call
    // runs on a worker while this thread polls every millisecond and drains between polls.
    auto call = std::async(std::launch::async, [&of] { return of.verifyAccount(); });
    while (call.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) services.drainMainQueue();
    return call.get();
  }

  // Enrolment and upload requests reach the same service; only bodies on the verification path are
  // collected.
  std::vector<json> sentBodies() const {
    std::vector<json> bodies;
    for (const auto& request : service->receivedRequests()) {
      if (request.path == "/" + kPath) bodies.push_back(json::parse(request.body));
    }
    return bodies;
  }
};

TEST_F(VerificationRoundTripTest, AnIdVerificationStoresTheMemberIdAndTheNextSendsIt) {
  captureId();
  captureFace();
  // No member id is stored yet and no answer is scripted, so the service's default answer supplies
  // the scores checked below.
  const VerificationResult first = verify();
  ASSERT_TRUE(first.isSuccessful) << first.errorMessage.value_or("");
  ASSERT_TRUE(first.accountNumber);
  EXPECT_EQ(sentBodies()[0]["deviceModel"], "iPhone; iOS: 18.2");  // the model family, not the machine
  EXPECT_EQ(first.fullName, "River Stone");
  EXPECT_EQ(first.documentScore, 91);
  EXPECT_EQ(first.verificationScore, 72.5);
  EXPECT_EQ(first.riskInformationScore, 12);
  EXPECT_EQ(response().result()->accountNumber, first.accountNumber);
  // The returned member id is stored under kMemberKey in the legacy keychain service, and
  // isNewVerification is cleared so the next call sends it.
  EXPECT_EQ(KeychainHelper(std::string(KeychainHelper::legacyService)).getString(kMemberKey), first.accountNumber);
  EXPECT_FALSE(response().isNewVerification());

  const VerificationResult second = verify();
  EXPECT_EQ(second.accountNumber, first.accountNumber);
  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 2u);
  // The first body has an empty account number, the ID type "1" and a back image; a base64 JPEG
  // begins with /9j/.
  EXPECT_EQ(bodies[0]["accountNumber"], "");
  EXPECT_EQ(bodies[0]["documentType"], "1");
  EXPECT_NE(bodies[0]["backImageBase64"], "");
  EXPECT_TRUE(bodies[0]["faceImageBase64"].get<std::string>().starts_with("/9j/"));
  EXPECT_EQ(bodies[1]["accountNumber"], *first.accountNumber);
  // The query string carries the clientId and clientGroupId given to configure.
  EXPECT_EQ(service->receivedRequests().back().query, "clientId=41&clientGroupId=42");
}

TEST_F(VerificationRoundTripTest, APassportAfterAnIdCaptureIsNamedFromTheMRZ) {
  captureId();
  capturePassport();
  // With both an ID and a passport captured the passport is sent: type "2", no back image, and
  // names read from the MRZ and capitalised.
  const VerificationResult result = verify();
  ASSERT_TRUE(result.isSuccessful) << result.errorMessage.value_or("");
  EXPECT_EQ(result.firstName, "Anna Maria");
  EXPECT_EQ(result.lastName, "Eriksson");
  const auto bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["documentType"], "2");
  EXPECT_EQ(bodies[0]["backImageBase64"], "");
}

TEST_F(VerificationRoundTripTest, AnIdWithoutNamesHasNoNamesEvenWithAnEarlierMRZ) {
  // An MRZ is set without a passport scan, so only the ID is sent; its missing first name is not
  // taken from that MRZ.
  Passport::shared().setPassportMRZData(mrz("ERIKSSON", "ANNA"));
  captureId(std::nullopt, "STONE");
  const VerificationResult result = verify();
  ASSERT_TRUE(result.isSuccessful);
  EXPECT_FALSE(result.firstName);
  EXPECT_EQ(result.lastName, "Stone");
  EXPECT_EQ(result.fullName, "Stone");
}

TEST_F(VerificationRoundTripTest, StatusCodesAsRecaptureOrPermanentFailure) {
  struct Case {
    int64_t code;
    bool passport;
    std::optional<DocumentRecaptureType> reason;
  };
  // Envelope codes 600 to 604 ask for a recapture whose type depends on the document, e.g. 601
  // means an MRZ error for a passport but a barcode error for an ID; 605 and 500 are failures that
  // carry the code in the error message.
  const Case cases[] = {
      {600, true, DocumentRecaptureType::passportOCRError}, {601, true, DocumentRecaptureType::passportMRZError},
      {601, false, DocumentRecaptureType::stateIdBarcodeError}, {602, false, DocumentRecaptureType::stateIdBackError},
      {603, false, DocumentRecaptureType::imageQualityError}, {604, true, DocumentRecaptureType::nfcTimeoutError},
      {605, true, std::nullopt}, {500, false, std::nullopt}};
  for (const Case& c : cases) {
    // Both records are cleared so each case sends only the document it captures.
    PhotoID::shared().reset();
    Passport::shared().reset();
    c.passport ? capturePassport() : captureId();
    service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(c.code, std::nullopt)));
    const VerificationResult result = verify();
    EXPECT_FALSE(result.isSuccessful);
    EXPECT_EQ(result.requiresRecapture, c.reason.has_value()) << c.code;
    EXPECT_EQ(result.recaptureType, c.reason) << c.code;
    if (!c.reason) {
      EXPECT_EQ(result.errorMessage, "HTTP response code was not successful (" + std::to_string(c.code) + ")");
    }
  }
  // As an HTTP status too.
  service->scriptOnce(kPath, ScriptedAnswer::json(603, "{}"));
  EXPECT_EQ(verify().recaptureType, DocumentRecaptureType::imageQualityError);
}

TEST_F(VerificationRoundTripTest, PayloadsOfOtherShapes) {
  captureId();
  const VerificationResult full = verify();
  ASSERT_TRUE(full.isSuccessful);

  // {} is a success that repeats no earlier scores.
  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, "{}")));
  // An empty payload object is a success, and no account number or score from the full answer
  // before it leaks through.
  const VerificationResult empty = verify();
  EXPECT_TRUE(empty.isSuccessful);
  EXPECT_FALSE(empty.accountNumber);
  EXPECT_EQ(empty.documentScore, 0);
  EXPECT_EQ(empty.verificationScore, 0);

  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, "[1,2]")));
  const VerificationResult array = verify();
  EXPECT_EQ(array.errorMessage, "Invalid payload");
  // The raw response kept with the error is the payload text itself.
  EXPECT_EQ(std::any_cast<std::string>(array.rawResponse), "[1,2]");

  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, "not json")));
  EXPECT_TRUE(verify().errorMessage->starts_with("Error decoding JSON data: "));

  // A body that is not an envelope fails before any payload is read and reports a general error.
  service->scriptOnce(kPath, ScriptedAnswer::json(200, "not an envelope"));
  const VerificationResult general = verify();
  EXPECT_TRUE(general.errorMessage->starts_with("General error occurred: "));
  EXPECT_FALSE(general.accountNumber);  // no earlier member id carried over
}

// The response of a host's own verify() runs the flow's round trip too, from the flow's
// capture records, not from the host's request: with no document captured there it
// answers so and sends nothing more (as the guide tells a host).
TEST_F(VerificationRoundTripTest, VerifyAccountOnAHostsOwnResponseReadsTheFlowsCapturesNotItsRequest) {
  ServiceTransportStartUp::install();
  // script, unlike scriptOnce, answers every later call, so any extra request would also succeed
  // and show up in sentBodies.
  service->script(kPath, ScriptedAnswer::json(200, envelope(200, std::nullopt)));
  VerificationRequest request;
  request.clientId = 41;
  request.clientGroupId = 42;
  request.frontImageBase64 = "RlJPTlQ=";
  request.faceImageBase64 = "RkFDRQ==";
  request.deviceId = "device";
  // The host's request is sent once; verifyAccount on its response then finds no flow capture and
  // sends nothing.
  const std::shared_ptr<VerificationResponse> own = QuelloraSDK::shared().verify(request);
  ASSERT_EQ(sentBodies().size(), 1u);

  const VerificationResult result = verify(*own);
  EXPECT_FALSE(result.isSuccessful);
  EXPECT_EQ(result.errorMessage, "No document image captured");
  EXPECT_EQ(sentBodies().size(), 1u);
}

TEST_F(VerificationRoundTripTest, WithoutDocumentOrEndpointNothingIsSent) {
  captureFace();
  const VerificationResult none = verify();
  EXPECT_EQ(none.errorMessage, "No document image captured");
  // The error is also published as the shared response's result.
  EXPECT_EQ(response().result()->errorMessage, "No document image captured");

  captureId();
  // A base URL with blanks forms no endpoint, so the call ends before any request.
  QuelloraSDK::shared().configure(Environment::sandbox, "bad url with blanks", "", service->registrationBaseURL(), "",
                                  41, 42, true);
  services.drainMainQueue();
  EXPECT_EQ(verify().errorMessage, "Invalid endpoint");
  EXPECT_TRUE(sentBodies().empty());
}

TEST_F(VerificationRoundTripTest, WithoutAClientIdentityNothingIsReceived) {
  captureId();
  // The empty in-memory keychain holds no client identity, resetting the TLS session manager drops
  // sessions built from the stored one, and the scripted 500 makes fetching a new certificate
  // fail.
  platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  TLSSessionManager::shared().resetForTesting();
  service->script("LoadCertificateFunction", ScriptedAnswer::json(500, "{}"));
  const VerificationResult result = verify();
  EXPECT_TRUE(result.errorMessage->starts_with("General error occurred: ")) << *result.errorMessage;
  // Enrolment failing ends the call before the verification request.
  EXPECT_TRUE(sentBodies().empty());
}

TEST_F(VerificationRoundTripTest, AnIdentityThatDoesNotReloadEndsBeforeTheCall) {
  captureId();
  // The certificate item is there (so nothing is enrolled) but holds no certificate.
  const auto items = CertificateKeychainItems::forEnvironment(Environment::sandbox);
  KeychainHelper(std::string(KeychainHelper::legacyService)).set(Bytes{0x30, 0x03, 0x02, 0x01, 0x00}, items.certificateAccount);
  const VerificationResult result = verify();
  EXPECT_FALSE(result.isSuccessful);
  EXPECT_TRUE(result.errorMessage->starts_with("General error occurred: ")) << *result.errorMessage;
  // The reload failure is wrapped in the general error, published as the result, and logged
  // exactly once.
  EXPECT_NE(result.errorMessage->find("Failed to load mTLS certificate"), std::string::npos) << *result.errorMessage;
  EXPECT_EQ(response().result()->errorMessage, result.errorMessage);
  EXPECT_TRUE(service->receivedRequests().empty());  // no enrolment, no verification
  const auto log = logMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "\U0001F510 VerificationResponse: Failed to load certificate into TLSSessionManager!"),
            1);
}

TEST_F(VerificationRoundTripTest, AMemberIdTheKeychainRefusesIsNotTakenAndTheStoredOneStays) {
  // A keychain file whose database refuses every write of the member-id item, and only that.
  const auto folder = services.home() / "refusing-keychain";
  platform::Services::current().setKeychain(platform::KeychainStore::open(folder));
  storeClientIdentity();
  const KeychainHelper sdkKeychain{std::string(KeychainHelper::legacyService)};
  sdkKeychain.set("STORED-MEMBER", kMemberKey);
  platform::SqliteDatabase database((folder / platform::KeychainStore::databaseFileName).string());
  // The triggers abort inserts and updates of the row whose account, stored as a blob, is the
  // member-id key, so saving the member id fails while other items still save.
  database.execute(
      "CREATE TRIGGER refuse_member_add BEFORE INSERT ON items WHEN NEW.account = CAST('verification-sandbox' AS BLOB)"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER refuse_member_update BEFORE UPDATE ON items WHEN NEW.account = CAST('verification-sandbox' AS BLOB)"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  // An earlier outcome holds a member id and isNewVerification is set, so the stored id is not
  // sent and the returned one has to be saved.
  Outcome earlier = response().outcome();
  earlier.accountNumber = "EARLIER-MEMBER";
  response().setOutcome(earlier);
  response().setIsNewVerification(true);
  captureId();
  const VerificationResult result = verify();
  ASSERT_EQ(sentBodies().size(), 1u);
  EXPECT_EQ(sentBodies()[0]["accountNumber"], "");
  EXPECT_FALSE(result.isSuccessful);
  ASSERT_TRUE(result.errorMessage);
  EXPECT_TRUE(result.errorMessage->starts_with("Error saving member id: ")) << *result.errorMessage;
  EXPECT_GT(result.errorMessage->size(), std::string("Error saving member id: ").size());
  // A member id that could not be saved goes into neither the result nor the outcome, the earlier
  // id is cleared, and isNewVerification stays set.
  EXPECT_FALSE(result.accountNumber);
  EXPECT_FALSE(response().outcome().accountNumber);
  EXPECT_EQ(response().result()->errorMessage, result.errorMessage);
  EXPECT_TRUE(response().isNewVerification());
  EXPECT_EQ(sdkKeychain.getString(kMemberKey), "STORED-MEMBER");
  // Other items of the same keychain are still written.
  EXPECT_NO_THROW(sdkKeychain.set("OTHER", "verification-qa-env"));
  // The flag lives on the shared response, so it is cleared for later tests.
  response().setIsNewVerification(false);
}

TEST_F(VerificationRoundTripTest, PushTokenSources) {
  captureId();
  // No source: the token remembered earlier is dropped.
  Outcome remembered = response().outcome();
  remembered.registrationToken = "OLD-TOKEN";
  response().setOutcome(remembered);
  verify();
  // With no token from any source, the remembered token is cleared and an empty fcmToken is sent.
  EXPECT_FALSE(response().outcome().registrationToken);
  EXPECT_EQ(sentBodies().back()["fcmToken"], "");

  // An empty item counts from the fallback keys only.
  KeychainHelper::standard().set("", "fcmToken_sandbox");
  verify();
  EXPECT_EQ(response().outcome().registrationToken, "");
  // Removing the environment fallback leaves the generic fcmToken key as the only source.
  KeychainHelper::standard().remove("fcmToken_sandbox");
  KeychainHelper::standard().set("GENERIC-TOKEN", "fcmToken");
  verify();
  EXPECT_EQ(sentBodies().back()["fcmToken"], "GENERIC-TOKEN");

  // The keychain's environment item wins over the fallbacks, the facade's token over both; an empty one is skipped.
  KeychainHelper::standard().set("KEYCHAIN-TOKEN", "fcm_token_sandbox");
  QuelloraSDK::shared().setFCMToken("");
  verify();
  EXPECT_EQ(sentBodies().back()["fcmToken"], "KEYCHAIN-TOKEN");
  QuelloraSDK::shared().setFCMToken("SDK-TOKEN");
  verify();
  EXPECT_EQ(sentBodies().back()["fcmToken"], "SDK-TOKEN");
}

TEST_F(VerificationRoundTripTest, DemoModeNeedsTheHostSwitch) {
  captureId();
  response().setIsDemoMode(true);
  // Demo mode set on the response alone still sends a real request.
  EXPECT_TRUE(verify().fullName != "Demo User");
  EXPECT_EQ(sentBodies().size(), 1u);

  QuelloraSDK::shared().setDemoModeAllowed(true);
  const VerificationResult demo = verify();
  // Once the host allows it, the call answers with demo data and sends nothing; each demo answer
  // gets a new account number, recorded in the outcome.
  EXPECT_EQ(demo.fullName, "Demo User");
  EXPECT_EQ(demo.verificationScore, 97.0);
  EXPECT_EQ(response().outcome().accountNumber, demo.accountNumber);
  EXPECT_NE(verify().accountNumber, demo.accountNumber);
  EXPECT_EQ(sentBodies().size(), 1u);
  response().setIsDemoMode(false);
}

TEST_F(VerificationRoundTripTest, UploadsKeyedOnTheServicesClockInLocalTime) {
  // The process's TZ is saved so it can be restored at the end, since the session key is formatted
  // in local time.
  const char* oldZone = std::getenv("TZ");
  const std::optional<std::string> savedZone = oldZone ? std::optional<std::string>(oldZone) : std::nullopt;
  setenv("TZ", "XYZ-14", 1);  // fourteen hours east of UTC
  tzset();
  const auto uploads = [&] {
    std::vector<json> bodies;
    for (const auto& request : service->receivedRequests()) {
      if (request.path == "/FaceMeshUploadFunction") bodies.push_back(json::parse(request.body));
    }
    return bodies;
  };
  captureId();
  response().setEnableFaceMeshUpload(true);
  service->script("FaceMeshUploadFunction", ScriptedAnswer::lambda(200, R"({"meshId":"MESH-1"})"));

  verify();  // neither mesh nor photo
  EXPECT_TRUE(uploads().empty());

  captureFace();
  // The fixture's clock: real time, for the test certificates.
  auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::Services::current().clock());
  ASSERT_TRUE(clock);
  // Moving the manual clock three days and five hours ahead makes the expected key differ from one
  // built from the wall clock.
  clock->advance(std::chrono::hours(24 * 3 + 5));
  verify();  // photo only
  ASSERT_EQ(uploads().size(), 1u);
  // Shifting by 14 hours and reading as UTC gives local time under XYZ-14; the key is year and
  // month, the day without zero padding, a dash, then hours and minutes, e.g. day 5 at 09:07 ends
  // in "5-0907".
  const std::time_t shifted = std::chrono::system_clock::to_time_t(
      clock->now() + std::chrono::hours(14));
  std::tm utc{};
  gmtime_r(&shifted, &utc);
  char month[16], time[16];
  std::strftime(month, sizeof month, "%Y%m", &utc);
  std::strftime(time, sizeof time, "%H%M", &utc);
  EXPECT_EQ(uploads()[0]["sessionKey"], std::string(month) + std::to_string(utc.tm_mday) + "-" + time);
  // A photo without mesh data is uploaded with an empty mesh field.
  EXPECT_EQ(uploads()[0]["faceMeshData"], "");

  FaceCapture::shared().setFaceMeshData("v 0 0 0");
  verify();  // mesh and photo
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(uploads()[1]["faceMeshData"], "v 0 0 0");
  // The photo goes as JPEG at quality 0.8 (the request's copy is at 1.0).
  EXPECT_EQ(uploads()[1]["faceImageBase64"],
            Base64::encode(*platform::imaging::ImageCodec::encodeJPEG(*FaceCapture::shared().capturedImage(), 0.8)));
  EXPECT_NE(uploads()[1]["faceImageBase64"], sentBodies().back()["faceImageBase64"]);

  service->script("FaceMeshUploadFunction", ScriptedAnswer::json(500, "{}"));
  EXPECT_TRUE(verify().isSuccessful);  // a failed upload stops nothing
  // Each of the four calls sent its verification request, upload or not.
  EXPECT_EQ(sentBodies().size(), 4u);
  response().setEnableFaceMeshUpload(false);
  // TZ is restored, or removed if it was unset, and tzset makes the C library reread it.
  savedZone ? setenv("TZ", savedZone->c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST_F(VerificationRoundTripTest, TwoCallsAtOnceSendOneRequest) {
  captureId();
  // The answer is held until both calls are under way.
  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, R"({"accountNumber":"SAME"})"))
                                 .delayed(std::chrono::minutes(5)));
  // Polling sentBodies until the request appears makes the second call start while the held answer
  // is still pending.
  auto first = std::async(std::launch::async, [] { return response().verifyAccount(); });
  while (sentBodies().empty()) services.drainMainQueue();
  auto second = std::async(std::launch::async, [] { return response().verifyAccount(); });
  while (verificationCallsWaiting(response()) == 0) services.drainMainQueue();
  service->releaseHeldAnswers();
  while (first.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready ||
         second.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    services.drainMainQueue();
  }
  const VerificationResult a = first.get();
  const VerificationResult b = second.get();
  EXPECT_EQ(a.accountNumber, "SAME");
  EXPECT_EQ(b.accountNumber, "SAME");
  // Both results come from the single request.
  EXPECT_EQ(sentBodies().size(), 1u);
}

// A second call made on the main queue while a worker's call runs: the worker's
// call publishes its result there, so the second must not hold the main queue.
TEST_F(VerificationRoundTripTest, ASecondCallOnTheMainQueueSharesTheRunningResult) {
  captureId();
  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, R"({"accountNumber":"SAME"})"))
                                 .delayed(std::chrono::minutes(5)));
  auto first = std::async(std::launch::async, [] { return response().verifyAccount(); });
  while (sentBodies().empty()) services.drainMainQueue();
  // Released from another thread once the main queue's call waits.
  auto release = std::async(std::launch::async, [this] {
    while (verificationCallsWaiting(response()) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Releasing only after the main-queue call waits proves that call joined the running one
    // rather than starting its own.
    service->releaseHeldAnswers();
  });
  std::optional<VerificationResult> second;
  // The first call's publication is also queued on the main queue, so it can only run after this
  // work returns.
  platform::Services::current().mainQueue()->async([&] { second = response().verifyAccount(); });
  while (!second || first.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    services.drainMainQueue();
  }
  release.get();
  EXPECT_EQ(first.get().accountNumber, "SAME");
  EXPECT_EQ(second->accountNumber, "SAME");
  // This drain runs the first call's queued publication, after which the shared result holds SAME.
  services.drainMainQueue();
  ASSERT_TRUE(response().result());
  EXPECT_EQ(response().result()->accountNumber, "SAME");
  EXPECT_EQ(sentBodies().size(), 1u);
}

// A call made on the main queue after the running call answered but before its
// result was published there shares that result: a fresh round trip would publish
// its own result first and then see it overwritten by the older one.
TEST_F(VerificationRoundTripTest, ACallMadeBeforeTheRunningResultIsPublishedSharesIt) {
  captureId();
  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, R"({"accountNumber":"SAME"})"))
                                 .delayed(std::chrono::minutes(5)));
  // Any new request would take this second answer, so a third call returning LATER would show it
  // did not share.
  service->scriptOnce(kPath, ScriptedAnswer::json(200, envelope(200, R"({"accountNumber":"LATER"})")));
  auto first = std::async(std::launch::async, [] { return response().verifyAccount(); });
  while (sentBodies().empty()) services.drainMainQueue();
  auto second = std::async(std::launch::async, [] { return response().verifyAccount(); });
  while (verificationCallsWaiting(response()) == 0) services.drainMainQueue();
  std::optional<VerificationResult> third;
  platform::Services::current().mainQueue()->async([&] {
    service->releaseHeldAnswers();
    second.wait();  // the running call has answered; its publication waits behind this work
    // The running call has answered but cannot publish until this work ends; the third call takes
    // its result instead of starting a new request.
    third = response().verifyAccount();
  });
  while (!third || first.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    services.drainMainQueue();
  }
  EXPECT_EQ(first.get().accountNumber, "SAME");
  EXPECT_EQ(third->accountNumber, "SAME");
  services.drainMainQueue();
  ASSERT_TRUE(response().result());
  EXPECT_EQ(response().result()->accountNumber, third->accountNumber) << "the last call's result was overwritten";
  EXPECT_EQ(sentBodies().size(), 1u);
}

TEST_F(VerificationRoundTripTest, AThrowingResultObserverLeavesLaterCallsWorking) {
  captureId();
  // The observer throws only when a result is published, not when it is cleared.
  auto throwing = response().subscribeResult([](const std::optional<VerificationResult>& result) {
    if (result) throw std::runtime_error("observer failed");
  });
  VerificationResult first;
  EXPECT_NO_THROW(first = verify());
  EXPECT_TRUE(first.isSuccessful);
  // Cancelling removes the observer before the second call.
  throwing.cancel();
  VerificationResult second;
  EXPECT_NO_THROW(second = verify());
  EXPECT_TRUE(second.isSuccessful);
  EXPECT_EQ(sentBodies().size(), 2u);
}

// The console line that contains `label`; empty when there is none.
std::string lineWith(const std::string& console, const std::string& label) {
  // Searches from the label's first match back and forward for newlines. With no newline before
  // it, start is npos and end - start - 1 wraps in unsigned arithmetic to end, so the line starts
  // at 0; e.g. "a", newline, "Member ID key: x", newline, "b" gives "Member ID key: x".
  const size_t at = console.find(label);
  if (at == std::string::npos) return "";
  const size_t start = console.rfind('\n', at);
  const size_t end = console.find('\n', at);
  return console.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

TEST_F(VerificationRoundTripTest, MemberAndDeviceIdsOfAnyLengthAreLoggedTruncated) {
  const std::string deviceId = *platform::Services::current().device()->identifierForVendor;
  // Member ids of 3, 8, 10 and 36 characters are each checked to appear only in truncated form.
  for (const std::string memberId : {"Mq7", "MQ7Z-K3X", "MQ7Z-K3X9P", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}) {
    SCOPED_TRACE(memberId);
    KeychainHelper(std::string(KeychainHelper::legacyService)).set(memberId, kMemberKey);
    // With isNewVerification cleared the stored id is sent, so the logged id can be matched to the
    // one sent.
    response().setIsNewVerification(false);
    captureId();
    ::testing::internal::CaptureStdout();
    verify();
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(sentBodies().back()["accountNumber"], memberId);  // the id sent is the one logged

    const std::string keyLine = lineWith(console, "Member ID key: ");
    EXPECT_TRUE(keyLine.ends_with(", value: " + truncatedId(memberId))) << keyLine;
    const std::string payloadLabel = "Verification Request Payload: ";
    const std::string payloadLine = lineWith(console, payloadLabel);
    ASSERT_FALSE(payloadLine.empty());
    // The text after the label is the logged request as JSON, with account and device ids
    // truncated.
    const json shown = json::parse(payloadLine.substr(payloadLine.find(payloadLabel) + payloadLabel.size()));
    EXPECT_EQ(shown["accountNumber"], truncatedId(memberId));
    EXPECT_EQ(shown["deviceId"], truncatedId(deviceId));
    // Neither line holds the full member or device id anywhere.
    for (const std::string& line : {keyLine, payloadLine}) {
      EXPECT_EQ(line.find(memberId), std::string::npos) << line;
      EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
    }
  }
}

TEST_F(VerificationRoundTripTest, APushTokenIsShortenedForTheLogOnCharacterBoundaries) {
  // "é" takes bytes 19 and 20: a cut at byte 20 would split it.
  const std::string token = "PUSHTOKEN-012345678\u00e9-ABCDEFGHIJ";
  QuelloraSDK::shared().setFCMToken(token);
  captureId();
  ::testing::internal::CaptureStdout();
  const VerificationResult result = verify();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(result.isSuccessful);
  ASSERT_EQ(sentBodies().size(), 1u);
  // The full token is sent unchanged; only the log shortens it.
  EXPECT_EQ(sentBodies().back()["fcmToken"], token);
  const std::string payloadLabel = "Verification Request Payload: ";
  const std::string payloadLine = lineWith(console, payloadLabel);
  ASSERT_FALSE(payloadLine.empty());
  const json shown = json::parse(payloadLine.substr(payloadLine.find(payloadLabel) + payloadLabel.size()));
  // The logged token keeps "é" whole before the ellipsis instead of splitting its two bytes.
  EXPECT_EQ(shown["fcmToken"], "PUSHTOKEN-012345678\u00e9...");
}

TEST_F(VerificationRoundTripTest, ConsoleAndLogHoldNoFullSecretsOrPayload) {
  QuelloraSDK::shared().setFCMToken("PUSHTOKEN-0123456789-ABCDEFGHIJ");
  captureId();
  ::testing::internal::CaptureStdout();
  const VerificationResult result = verify();
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.accountNumber);
  // Both standard output and the exported log are searched for the full token, the member id, the
  // device id and the payload's result texts.
  const std::string log = LogManager::shared().exportLogs();
  const std::string deviceId = *platform::Services::current().device()->identifierForVendor;
  for (const std::string& secret : {std::string("PUSHTOKEN-0123456789-ABCDEFGHIJ"), *result.accountNumber, deviceId,
                                    std::string("MATCH"), std::string("CLEAR")}) {
    if (secret.size() < 6) continue;
    EXPECT_EQ(console.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace Quellora
