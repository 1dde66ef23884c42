// VerificationResponse::verifyAccount() and updateResult(): the round trip from
// the captured documents to the service and its answer.
#include <ctime>
#include <future>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "capture/FaceCapture.h"
#include "capture/ScannedImage.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/StringFormatter.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "sdk/ServiceTypes.h"
#include "sdk/Utilities.h"
#include "service/FaceMeshService.h"
#include "service/KeychainHelper.h"
#include "service/LogRedaction.h"
#include "service/TLSSessionManager.h"
#include "service/models/VerificationResponseStores.h"
#include "verification/MemberNames.h"
#include "verification/RunningVerifications.h"
#include "verification/VerificationPayload.h"

namespace Quellora {

namespace {
// Source tag passed to logDebug and logError, so every entry from this file is attributed the same
// way.
constexpr std::string_view kSource = "VerificationResponse";
using Outcome = VerificationResponse::Outcome;

// Cut in characters (UTF-8 code points), never inside one.
std::string firstCharacters(const std::string& text, size_t count) {
  // Delegates to leadingCodePoints. A count of 20 on text with multi-byte characters keeps 20
  // characters, not 20 bytes.
  return std::string(platform::leadingCodePoints(text, count));
}

// A secret shown by its first characters only.
std::string truncated(const std::optional<std::string>& text, size_t count) {
  // An absent text prints as "nil" without the ellipsis. A present one gains "..." even when it
  // has fewer than count characters.
  return text ? firstCharacters(*text, count) + "..." : "nil";
}

// The environment's raw value names the keychain entries and log lines below. Every lookup in one
// run uses this same value.
std::string rawEnvironment() { return std::string(rawValue(QuelloraSDK::shared().environment())); }

// A failure that no reply produced: every optional field nil, scores 0.
VerificationResult bareFailure(const std::string& message) {
  // Used where no reply exists: no document image, no endpoint, or an exception escaping the round
  // trip.
  VerificationResult result;
  result.errorMessage = message;
  return result;
}

// The fields every reply-based result takes from the state.
VerificationResult fromState(const Outcome& state) {
  VerificationResult result;
  result.accountNumber = state.accountNumber;
  // verificationScore is filled from the person search score, so the two fields carry the same
  // value.
  result.verificationScore = state.personScore;
  result.documentStatus = state.documentStatus;
  result.faceMatchScore = state.faceMatchCore;
  result.documentScore = state.documentScore;
  result.antiSpoofingFaceScore = state.antiSpoofingFaceScore;
  result.personScore = state.personScore;
  result.personResult = state.personResult;
  result.personRating = state.personRating;
  result.riskInformationScore = state.riskInformationScore;
  result.riskInformationResult = state.riskInformationResult;
  result.riskInformationRating = state.riskInformationRating;
  return result;
}

VerificationResult failureFromState(const Outcome& state, const std::string& message) {
  // Keeps whatever the state already holds. After clearOutcome these are Outcome's defaults, so an
  // early failure carries no numbers from an earlier run.
  VerificationResult result = fromState(state);
  result.errorMessage = message;
  return result;
}

// Demo mode skips capture, network and keychain. Fixed scores are written into the state, so later
// reads of outcome() see them. A fresh UUID string becomes the account number, and the result
// reports success with fixed names.
VerificationResult demo(VerificationResponse& response) {
  Outcome state = response.outcome();
  state.personScore = 97.0;
  state.personResult = "Pass";
  state.personRating = "Medium";
  state.documentScore = 100;
  state.documentStatus = "Pass";
  state.faceMatchCore = 98;
  state.antiSpoofingFaceScore = 96;
  state.riskInformationScore = 85;
  state.riskInformationResult = "Pass";
  state.riskInformationRating = "Low";
  state.accountNumber = platform::makeUUIDString();
  response.setOutcome(state);
  VerificationResult result = fromState(state);
  result.isSuccessful = true;
  result.fullName = "Demo User";
  result.firstName = "Demo";
  result.lastName = "User";
  result.verificationScore = 97.0;
  return result;
}

// Scores, ratings, statuses and member id of an earlier verification never reach this one's results.
void clearOutcome(VerificationResponse& response) {
  const Outcome old = response.outcome();
  Outcome fresh;
  // Only these two fields are carried into a default-built Outcome. registrationToken is
  // overwritten anyway once roundTrip has looked the push token up.
  fresh.personRiskScore = old.personRiskScore;
  fresh.registrationToken = old.registrationToken;
  response.setOutcome(fresh);
}

// Looks the push token up in order: the SDK's in-memory value, the app keychain store for this
// environment, then the standard keychain under the environment key and finally the generic key.
// The first hit is logged cut to 20 characters and returned. The first two sources pass over empty
// strings.
std::optional<std::string> pushToken(const VerificationResponse& response, const std::string& raw) {
  logDebug("Retrieving FCM token for environment: " + raw, kSource);
  const auto hit = [](const char* line, const std::string& token) {
    platform::print(std::string("QuelloraSDK: \u2705 FCM token (") + line + "): " + firstCharacters(token, 20) + "...");
    return token;
  };
  if (auto token = QuelloraSDK::shared().getFCMToken(); token && !token->empty()) return hit("from SDK", *token);
  if (auto token = response.stores().appKeychain.getFCMToken(raw); token && !token->empty()) {
    return hit("getFCMToken", *token);
  }
  // Environment raw values are lower case, so the lower-cased and the raw key coincide.
  const std::pair<const char*, std::string> fallbacks[] = {
      {"fallback envKeyLower", "fcmToken_" + raw}, {"fallback envKeyRaw", "fcmToken_" + raw}, {"generic", "fcmToken"}};
  for (const auto& [line, key] : fallbacks) {
    if (auto token = KeychainHelper::standard().value(key)) return hit(line, *token);
  }
  // Returning nullopt does not stop the verification. The request is then sent without a token.
  platform::print("QuelloraSDK: \u26A0\uFE0F FCM token not found in keychain for environment: " + raw);
  return std::nullopt;
}

std::optional<std::string> encoded(const std::shared_ptr<ScannedImage>& scan) {
  // A null scan gives nullopt without the scan being asked for its JPEG.
  return scan ? scan->base64JPEGExtracted() : std::nullopt;
}

// "yMMd-HHmm" in the local time zone, at the services' clock's time.
std::string uploadKey() {
  // Dividing the clock's duration by one second gives whole seconds for time_t; the fraction is
  // dropped.
  const std::time_t now = platform::Services::current().clock()->now().time_since_epoch() /
                          std::chrono::seconds(1);  // the clock counts from the Unix epoch
  std::tm local{};
  // localtime_r fills a caller-owned tm, so concurrent calls do not share the static buffer that
  // localtime would return.
  localtime_r(&now, &local);
  char text[32];
  // The year is printed in full and the month is padded to two digits, the day is not padded, and
  // hour and minute are padded to two digits each. The result stays well inside 32 bytes.
  std::snprintf(text, sizeof text, "%d%02d%d-%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

void uploadFace(const std::optional<std::string>& mesh, const std::optional<platform::imaging::Image>& photo) {
  const bool hasPhoto = photo && !photo->isEmpty();
  // With neither a mesh nor a non-empty photo there is nothing to send, and no key or environment
  // is read.
  if (!mesh && !hasPhoto) return;
  const std::string key = uploadKey();
  const Environment environment = QuelloraSDK::shared().environment();
  const std::string what = mesh ? "face mesh" : "face image";
  try {
    // A mesh takes precedence, and the photo travels with it only when non-empty. Without a mesh,
    // the early return guarantees hasPhoto, so *photo holds a value.
    const FaceMeshResponse reply =
        mesh ? FaceMeshService::uploadFaceMesh(key, *mesh, environment, hasPhoto ? photo : std::nullopt)
             : FaceMeshService::uploadFaceImage(key, *photo, environment);
    logDebug((mesh ? "Face mesh" : "Face image") + std::string(" uploaded successfully with ID: ") +
                 reply.meshId.value_or("N/A"),
             kSource);
  } catch (const std::exception& error) {
    logError("Failed to upload " + what + ": " + error.what(), kSource);
  }
}

// The endpoint with exactly the two client query items.
std::optional<platform::URL> endpoint() {
  const auto base = Utilities::buildEndpointURL(ServiceTypes::Verification, QuelloraSDK::shared().environment());
  // A missing URL for this service and environment makes roundTrip fail with "Invalid endpoint".
  if (!base) return std::nullopt;
  // Any query on the base URL is dropped and replaced by the two ids. For example, base
  // ".../verify?x=1" with client id 7 and group 3 becomes ".../verify?clientId=7&clientGroupId=3".
  return platform::URL::parse(platform::withoutQuery(*base) + "?clientId=" + std::to_string(AppConstants::clientId()) +
                              "&clientGroupId=" + std::to_string(AppConstants::clientGroupId()));
}

// The request's log rendering with its token and ids truncated.
std::string requestForLog(const VerificationRequest& request) {
  // Images are left out of the rendering. The identifying fields are then overwritten in this JSON
  // copy only; the request itself is sent untouched.
  nlohmann::json shown = request.toDictionaryWithoutImages();
  shown["deviceId"] = truncatedId(request.deviceId);
  shown["fcmToken"] = truncated(request.fcmToken, 20);
  shown["accountNumber"] = truncatedId(request.accountNumber);
  // The optional id is replaced only when present, so an absent one stays as
  // toDictionaryWithoutImages rendered it.
  if (request.oktaId) shown["oktaId"] = truncatedId(*request.oktaId);
  return shown.dump();
}

MemberNames namesFor(int64_t documentType) {
  // Type 2 is what roundTrip sends for a passport page, so the names come from the passport's MRZ
  // given names and surname. Any other type reads the photo ID's names. A missing MRZ gives absent
  // names and an empty full name.
  if (documentType == 2) {
    const auto mrz = Passport::shared().passportMRZData();
    return MemberNames::from(mrz ? mrz->givenNames() : std::nullopt, mrz ? mrz->surname() : std::nullopt);
  }
  return MemberNames::from(PhotoID::shared().firstName(), PhotoID::shared().lastName());
}

// The service's answer turned into the outcome; the state takes what the payload carries.
VerificationResult handleReply(VerificationResponse& response, const VerificationResponse& reply, int64_t documentType) {
  const VerificationResponse::VerificationData data = reply.verificationData();
  platform::print("statusCode: " + std::to_string(data.statusCode));
  platform::print("message: " + data.message);
  platform::print("payload size: " + (data.payload ? std::to_string(data.payload->size()) : std::string("nil")));
  // A non-200 status or a missing body is a failure. fromHttpErrorCode, told whether a passport
  // was sent, decides whether the status maps to a recapture reason.
  if (data.statusCode != 200 || !data.payload) {
    const auto reason = DocumentRecaptureType::fromHttpErrorCode(data.statusCode, documentType == 2);
    const std::string code = std::to_string(data.statusCode);
    if (reason) {
      platform::print("\u2705 VerificationResponse: Detected recapture-able error " + code + ": " +
                      std::string(reason->title()));
      // The reason's message becomes the error text, and requiresRecapture tells the caller to
      // capture the document again rather than treat the run as final.
      VerificationResult result = failureFromState(response.outcome(), std::string(reason->message()));
      result.requiresRecapture = true;
      result.recaptureType = reason;
      return result;
    }
    platform::print("\u274C VerificationResponse: Permanent failure with status code " + code);
    // Example: status 500 with no mapped reason yields "HTTP response code was not successful
    // (500)".
    return failureFromState(response.outcome(), "HTTP response code was not successful (" + code + ")");
  }
  const VerificationPayload payload = VerificationPayload::read(*data.payload);
  if (payload.kind == VerificationPayload::Kind::notJSON) {
    return failureFromState(response.outcome(), "Error decoding JSON data: " + payload.error);
  }
  if (payload.kind == VerificationPayload::Kind::notObject) {
    // The array body is kept raw on the result so the caller can inspect it. A body that is not
    // JSON is not kept.
    VerificationResult result = failureFromState(response.outcome(), "Invalid payload");
    result.rawResponse = *data.payload;
    return result;
  }
  // Starts from the current state, so fields the payload lacks keep their cleared values.
  Outcome state = response.outcome();
  if (payload.accountNumber) {
    const std::string raw = rawEnvironment();
    const std::string key = "verification-" + raw;
    try {
      // The member id is stored before the state takes it. On a keychain error the state copy is
      // discarded unpublished, so none of this payload reaches outcome().
      response.stores().sdkKeychain.set(*payload.accountNumber, key);
    } catch (const KeychainHelper::KeychainError& error) {
      return failureFromState(state, "Error saving member id: " + std::string(error.what()));
    }
    state.accountNumber = payload.accountNumber;
    platform::print("\U0001F510 [VERIFICATION] VerificationResponse: Saved to keychain with key: " + key +
                    " for environment: " + raw);
    // From now on roundTrip sends the stored id as the account number instead of an empty one.
    response.setIsNewVerification(false);
  }
  if (payload.isAccountActive) platform::print("\U0001F4CA Is Account Active: " + std::to_string(*payload.isAccountActive));
  // Each branch overwrites only its own fields. A payload with document data but no risk data
  // leaves the person and information fields at their cleared defaults.
  if (payload.document) {
    state.documentStatus = payload.document->documentStatus;
    state.documentScore = payload.document->documentScore;
    state.faceMatchCore = payload.document->faceMatchScore;
    state.antiSpoofingFaceScore = payload.document->antiSpoofingFaceScore;
  }
  if (payload.person) {
    state.personScore = payload.person->personSearchScore;
    state.personResult = payload.person->personSearchResult;
    state.personRating = payload.person->personSearchRating;
  }
  if (payload.information) {
    state.riskInformationScore = payload.information->riskInformationScore;
    state.riskInformationResult = payload.information->riskInformationResult;
    state.riskInformationRating = payload.information->riskInformationRating;
  }
  // Written back before the result is built, so outcome() and the returned result agree.
  response.setOutcome(state);
  VerificationResult result = fromState(state);
  // The names come from the locally captured document, never from the reply.
  const MemberNames names = namesFor(documentType);
  result.isSuccessful = true;
  result.firstName = names.firstName;
  result.lastName = names.lastName;
  result.fullName = names.fullName;
  result.rawResponse = *data.payload;
  return result;
}

VerificationResult roundTrip(VerificationResponse& response) {
  // Demo mode returns before clearOutcome, so demo values are layered on the existing state.
  if (QuelloraSDK::shared().isDemoModeInEffect()) return demo(response);
  clearOutcome(response);
  const std::string raw = rawEnvironment();
  const std::optional<std::string> token = pushToken(response, raw);
  {
    // The token goes into the state at once. The request rereads it from there just before
    // sending.
    Outcome state = response.outcome();
    state.registrationToken = token;
    response.setOutcome(state);
  }

  FaceCapture& face = FaceCapture::shared();
  const std::optional<std::string> faceImage = face.base64JPEG();
  const std::optional<std::string> faceMesh = face.faceMeshData();
  const std::optional<platform::imaging::Image> facePhoto = face.capturedImage();
  const std::optional<std::string> front = encoded(PhotoID::shared().frontScan());
  const std::optional<std::string> back = encoded(PhotoID::shared().backScan());
  const std::optional<std::string> page = encoded(Passport::shared().passportScan());

  const platform::DeviceInfo& device = *response.stores().device;
  // A non-empty passport page decides the document type. The page goes as the front image, the
  // back image is sent as an empty string, and type 2 is used. Otherwise the photo ID's front and
  // back scans go with type 1.
  const bool passport = page && !page->empty();
  VerificationRequest request;
  request.clientId = AppConstants::clientId();
  request.clientGroupId = AppConstants::clientGroupId();
  request.frontImageBase64 = passport ? page : front;
  request.backImageBase64 = passport ? std::optional<std::string>("") : back;
  request.faceImageBase64 = faceImage;
  request.documentType = passport ? 2 : 1;
  request.deviceId = device.identifierForVendor.value_or("");
  request.deviceModel = device.model + "; iOS: " + device.systemVersion;
  request.fcmToken = token;
  // With no passport page and no front scan there is nothing to verify. Nothing has been uploaded
  // or sent yet.
  if (!request.frontImageBase64) return bareFailure("No document image captured");

  const std::string memberKey = "verification-" + raw;
  // Without a stored member id the service issues a new one.
  request.accountNumber = response.isNewVerification() ? "" : response.stores().sdkKeychain.value(memberKey).value_or("");
  platform::print("QuelloraSDK: \U0001F510 [VERIFICATION] Member ID key: " + memberKey +
                  ", value: " + truncatedId(request.accountNumber));
  platform::print(QuelloraSDK::shared().includeOktaIDInVerificationPayload()
                      ? "QuelloraSDK: \u26A0\uFE0F [VERIFICATION] Okta user ID not provided by client (proceeding without it)"
                      : "QuelloraSDK: \u2139\uFE0F [VERIFICATION] Okta user ID collection disabled");
  // The face upload runs before the endpoint is resolved, and its failure never stops the
  // verification.
  if (response.enableFaceMeshUpload()) uploadFace(faceMesh, facePhoto);

  const std::optional<platform::URL> url = endpoint();
  if (!url) return bareFailure("Invalid endpoint");
  platform::print("Verification EndPoint Service Endpoint: " + url->absoluteString());
  platform::print("Verification Request Payload: " + requestForLog(request));
  platform::print("\U0001F510 VerificationResponse: Ensuring mTLS certificate is ready for environment: " + raw);
  try {
    // Certificate registration may throw. The catch below turns that, and any failure of the API
    // call, into a failure built from the state.
    QuelloraSDK::shared().ensureCertificateRegistered();
    platform::print("\u2705 VerificationResponse: Certificate ensured in keychain");
    platform::print("\U0001F510 VerificationResponse: Reloading certificate into TLSSessionManager...");
    // A false return means the TLS identity could not be reloaded. The run ends with a fixed error
    // text and no request is sent.
    if (!TLSSessionManager::shared().clearAndReloadIdentity()) {
      logError("\U0001F510 VerificationResponse: Failed to load certificate into TLSSessionManager!", kSource);
      return failureFromState(response.outcome(), "General error occurred: Error Domain=QuelloraSDK Code=-1 "
                                                  "\"Failed to load mTLS certificate\"");
    }
    platform::print("\u2705 VerificationResponse: mTLS certificate loaded and ready");
    // Takes the token from the state just before sending, replacing the value copied when the
    // request was built.
    request.fcmToken = response.outcome().registrationToken;
    platform::print("QuelloraSDK: \u2139\uFE0F Attaching FCM token to request: " +
                    (request.fcmToken ? firstCharacters(*request.fcmToken, 20) : std::string("<nil>")));
    const auto reply = response.stores().apiService.verify(*url, request);
    // documentType was set to 1 or 2 above, so dereferencing it here always finds a value.
    return handleReply(response, *reply, *request.documentType);
  } catch (const std::exception& error) {
    return failureFromState(response.outcome(), "General error occurred: " + std::string(error.what()));
  }
}

// One verification at a time per state; a call made meanwhile shares the running one's result.
struct Running {
  std::mutex mutex;
  // One shared future per response object while its round trip runs. Entries are keyed by address
  // and erased by RunningCall's destructor.
  std::map<const VerificationResponse*, std::shared_future<VerificationResult>> calls;
  // Number of callers blocked on a response's future. An entry is erased when its count drops to
  // zero, so verificationCallsWaiting then reports 0.
  std::map<const VerificationResponse*, size_t> waiting;
};

Running& running() {
  // Never deleted, so no static destructor can tear the maps down while a call still uses them.
  static auto* calls = new Running();  // lives to the end of the process
  return *calls;
}

// The running call's entry. Calls sharing it are answered before the result is
// published on the main queue; the entry stays until then, so a call made
// meanwhile shares that result instead of publishing its own before it.
class RunningCall {
 public:
  explicit RunningCall(const VerificationResponse* owner) : owner_(owner) {
    // Expects running().mutex to be held, since it inserts without locking. verifyAccount
    // constructs it inside its locked block, after checking that no entry exists.
    running().calls.emplace(owner, promise_.get_future().share());
  }
  ~RunningCall() {
    // If the round trip never answered, waiting callers still get a failure. Erasing under the
    // lock then lets the next call start its own round trip.
    if (!answered_) answer(bareFailure("General error occurred"));
    std::lock_guard lock(running().mutex);
    running().calls.erase(owner_);
  }
  RunningCall(const RunningCall&) = delete;
  RunningCall& operator=(const RunningCall&) = delete;

  void answer(const VerificationResult& result) {
    answered_ = true;
    // A promise takes a value only once. answered_ keeps the destructor from setting it a second
    // time.
    promise_.set_value(result);
  }

 private:
  const VerificationResponse* owner_;
  std::promise<VerificationResult> promise_;
  bool answered_ = false;
};

// The running call's result, waited for without the main queue (the running call
// answers before it publishes there).
VerificationResult shareRunning(const VerificationResponse* owner, std::unique_lock<std::mutex> lock,
                                std::shared_future<VerificationResult> result) {
  logDebug("A verification is already running: this call shares its result", kSource);
  // The count is raised while still locked, so verificationCallsWaiting sees this caller before it
  // blocks. Unlocking lets the running call answer and later erase its entry.
  ++running().waiting[owner];
  lock.unlock();
  // Blocks until the running call answers. Every waiter copies the same result out of the shared
  // future.
  const VerificationResult shared = result.get();
  std::lock_guard relock(running().mutex);
  // Decremented under the lock, and the entry is removed when the last waiter leaves.
  if (--running().waiting[owner] == 0) running().waiting.erase(owner);
  return shared;
}
}  // namespace

size_t verificationCallsWaiting(const VerificationResponse& response) {
  std::lock_guard lock(running().mutex);
  const auto found = running().waiting.find(&response);
  return found == running().waiting.end() ? 0 : found->second;
}

VerificationResult VerificationResponse::verifyAccount() {
  std::optional<RunningCall> call;
  {
    std::unique_lock lock(running().mutex);
    // Another call on this response is running, so this one shares its result instead of sending a
    // second request.
    if (const auto found = running().calls.find(this); found != running().calls.end()) {
      return shareRunning(this, std::move(lock), found->second);
    }
    // Created while the lock is still held, so two concurrent calls cannot both miss the entry and
    // start two round trips.
    call.emplace(this);
  }
  VerificationResult result;
  // Every exception becomes a failure result, so the promise is answered with a value rather than
  // left broken.
  try {
    result = roundTrip(*this);
  } catch (const std::exception& error) {
    result = bareFailure("General error occurred: " + std::string(error.what()));
  } catch (...) {
    result = bareFailure("General error occurred");
  }
  // Waiters are answered before the result is published on the main queue. The entry stays until
  // the reset below, so a call arriving meanwhile shares this result.
  call->answer(result);
  try {
    // Observer exceptions are logged and never reach the caller, who still receives the result.
    updateResult(result);
  } catch (const std::exception& error) {
    logError(std::string("A result observer failed: ") + error.what(), kSource);
  } catch (...) {
    logError("A result observer failed", kSource);
  }
  call.reset();  // published: the next call makes its own round trip
  return result;
}

void VerificationResponse::updateResult(const VerificationResult& result) {
  // sync blocks until setResult has run on the main queue, so verifyAccount returns only after the
  // result is published. The capture by reference relies on sync not returning before the block
  // has run.
  platform::Services::current().mainQueue()->sync([&] { setResult(result); });
}

}  // namespace Quellora
