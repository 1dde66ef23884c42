/*
 * Keeps the app-wide verification state in one shared instance. That state has flags stored in the
 * host's user defaults, a published result that observers can subscribe to, and outcome, envelope,
 * risk and document data guarded by a mutex. decode builds a separate response from the
 * "verification_data" envelope. update copies another response's outcome and envelope into this
 * one, keeps the local personRiskScore and registrationToken, and then posts the other's result on
 * the main queue. The flags are read from user defaults on every call and are never cached.
 */
#include "quellora/VerificationResponse.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/StringFormatter.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/JSONFields.h"
#include "service/models/DocumentData.h"
#include "service/models/RiskData.h"
#include "service/models/VerificationResponseStores.h"

namespace Quellora {

namespace {
// The user-defaults keys for the three flags.
constexpr const char* kDemoMode = "isDemoMode";
constexpr const char* kFaceMeshUpload = "enableFaceMeshUpload";
constexpr const char* kNewVerification = "isNewVerification";

// A setting of the host's user defaults; a value the host stored wins over `fallback`.
bool setting(const char* key, bool fallback) {
  // A stored value that is not a boolean is ignored, just like a missing one, and the fallback is
  // used.
  const auto stored = platform::Services::current().userDefaults()->object(key);
  return stored && stored->is_boolean() ? stored->get<bool>() : fallback;
}

void setSetting(const char* key, bool value) { platform::Services::current().userDefaults()->set(key, value); }
}  // namespace

// mutex guards outcome, verificationData, riskData and documentData. result is kept in its own
// Published holder and does not use this lock. stores is built once, from a new APIManager and the
// current device.
struct VerificationResponse::State {
  mutable std::mutex mutex;
  Stores stores{APIManager(), platform::Services::current().device()};
  platform::Published<std::optional<VerificationResult>> result;
  Outcome outcome;
  VerificationData verificationData{0, "", std::string()};
  std::shared_ptr<const RiskData> riskData;
  std::shared_ptr<const DocumentData> documentData;
};

const std::shared_ptr<VerificationResponse>& VerificationResponse::shared() {
  // The instance is created on the first call and never deleted, so it stays valid during static
  // destruction. Because it is owned by a shared_ptr, weak_from_this works in update.
  static const auto* instance = new std::shared_ptr<VerificationResponse>(std::make_shared<VerificationResponse>());
  return *instance;
}

// The Decoded tag only creates the state and skips loading the FCM token. decode uses it.
VerificationResponse::VerificationResponse(Decoded) : state_(std::make_unique<State>()) {}

// Fills registrationToken from the SDK's FCM token. A missing or empty token leaves it unset, and
// the log shows only the first 20 code points.
VerificationResponse::VerificationResponse() : VerificationResponse(Decoded{}) {
  const auto token = QuelloraSDK::shared().getFCMToken();
  if (!token || token->empty()) return;
  state_->outcome.registrationToken = token;
  platform::print("QuelloraSDK: ℹ️ FCM token loaded from SDK at init: " + std::string(platform::leadingCodePoints(*token, 20)) + "...");
}

VerificationResponse::~VerificationResponse() = default;

bool VerificationResponse::isDemoMode() const { return setting(kDemoMode, false); }
void VerificationResponse::setIsDemoMode(bool value) { setSetting(kDemoMode, value); }
bool VerificationResponse::enableFaceMeshUpload() const { return setting(kFaceMeshUpload, false); }
void VerificationResponse::setEnableFaceMeshUpload(bool value) { setSetting(kFaceMeshUpload, value); }
// Unlike the other two flags, this one defaults to true when nothing is stored.
bool VerificationResponse::isNewVerification() const { return setting(kNewVerification, true); }
void VerificationResponse::setIsNewVerification(bool value) { setSetting(kNewVerification, value); }

std::optional<VerificationResult> VerificationResponse::result() const { return state_->result.value(); }

void VerificationResponse::setResult(std::optional<VerificationResult> result) { state_->result.set(std::move(result)); }

Subscription VerificationResponse::subscribeResult(
    std::function<void(const std::optional<VerificationResult>&)> observer) {
  return state_->result.subscribe(std::move(observer));
}

// Returns a copy taken under the lock, so a caller never sees an outcome that is only half
// written.
VerificationResponse::Outcome VerificationResponse::outcome() const {
  std::lock_guard lock(state_->mutex);
  return state_->outcome;
}

void VerificationResponse::setOutcome(Outcome outcome) {
  std::lock_guard lock(state_->mutex);
  state_->outcome = std::move(outcome);
}

VerificationResponse::VerificationData VerificationResponse::verificationData() const {
  std::lock_guard lock(state_->mutex);
  return state_->verificationData;
}

void VerificationResponse::setVerificationData(VerificationData data) {
  std::lock_guard lock(state_->mutex);
  state_->verificationData = std::move(data);
}

std::shared_ptr<const RiskData> VerificationResponse::riskData() const {
  std::lock_guard lock(state_->mutex);
  return state_->riskData;
}

void VerificationResponse::setRiskData(std::shared_ptr<const RiskData> data) {
  std::lock_guard lock(state_->mutex);
  state_->riskData = std::move(data);
}

std::shared_ptr<const DocumentData> VerificationResponse::documentData() const {
  std::lock_guard lock(state_->mutex);
  return state_->documentData;
}

void VerificationResponse::setDocumentData(std::shared_ptr<const DocumentData> data) {
  std::lock_guard lock(state_->mutex);
  state_->documentData = std::move(data);
}

const VerificationResponse::Stores& VerificationResponse::stores() const { return state_->stores; }

// The other response's data is read through its own locks before this one's lock is taken, so two
// locks are never held at once. For example, if ours has personRiskScore 42 and theirs has 7, ours
// keeps 42, and every other outcome field becomes theirs.
void VerificationResponse::update(const std::shared_ptr<const VerificationResponse>& other) {
  const Outcome theirs = other->outcome();
  const VerificationData envelope = other->verificationData();
  {
    std::lock_guard lock(state_->mutex);
    Outcome& ours = state_->outcome;
    const int64_t personRiskScore = ours.personRiskScore;
    const auto registrationToken = ours.registrationToken;
    ours = theirs;
    ours.personRiskScore = personRiskScore;
    ours.registrationToken = registrationToken;
    state_->verificationData = envelope;
  }
  // The result is taken when the block runs, as it is then.
  platform::Services::current().mainQueue()->async([self = weak_from_this(), other] {
    if (const auto response = self.lock()) response->setResult(other->result());
  });
}

// Fills only the envelope; outcome, risk and document data keep their defaults. For example,
// {"verification_data":{"statusCode":200,"message":"ok"}} gives a response with no payload.
std::shared_ptr<VerificationResponse> VerificationResponse::decode(const nlohmann::json& json) {
  const JSONFields reply(json);
  const JSONFields fields(reply.requireObject("verification_data"), "verification_data");
  auto response = std::shared_ptr<VerificationResponse>(new VerificationResponse(Decoded{}));
  response->state_->verificationData =
      VerificationData{fields.requireInt("statusCode"), fields.requireString("message"), fields.optionalString("payload")};
  return response;
}

// Writes only the envelope, and leaves out "payload" when it is absent. Outcome, risk and document
// data are not serialized.
nlohmann::json VerificationResponse::encode() const {
  const VerificationData data = verificationData();
  nlohmann::json envelope = {{"statusCode", data.statusCode}, {"message", data.message}};
  if (data.payload) envelope["payload"] = *data.payload;
  return {{"verification_data", envelope}};
}

}  // namespace Quellora
