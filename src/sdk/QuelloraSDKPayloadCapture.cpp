// The facade's push token and the capture of outgoing verification bodies.

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "QuelloraSDK";
// Sent as the posting object of both notifications this file posts.
const nlohmann::json kObject = "QuelloraSDK";

std::string imageMarker(size_t characters) { return "<base64: " + std::to_string(characters) + " chars>"; }

// The body with each image text replaced by its size marker; an empty back or face image reads "<empty>".
nlohmann::json summaryOf(const nlohmann::json& body) {
  nlohmann::json summary = body;
  if (!summary.is_object()) return summary;
  for (const char* key : {"frontImageBase64", "backImageBase64", "faceImageBase64"}) {
    const auto it = summary.find(key);
    // Missing or non-string image fields are left untouched.
    if (it == summary.end() || !it->is_string()) continue;
    // A front image always gets its size marker, even at zero length; e.g. a 1024-character back
    // image becomes "<base64: 1024 chars>".
    const size_t length = it->get_ref<const std::string&>().size();
    *it = length == 0 && std::string_view(key) != "frontImageBase64" ? "<empty>" : imageMarker(length);
  }
  return summary;
}

// Pretty JSON with sorted keys (object keys are kept sorted); absent when the value holds text that is not UTF-8.
std::optional<std::string> prettyJSON(const nlohmann::json& value, std::string* error = nullptr) {
  try {
    return value.dump(2);
  } catch (const nlohmann::json::exception& exception) {
    // The caller's error string, when given, receives the library's message.
    if (error) *error = exception.what();
    return std::nullopt;
  }
}
}  // namespace

void QuelloraSDK::storeFCMToken(const std::string& token, std::string_view logLine) {
  {
    std::lock_guard lock(mutex_);
    // The token is stored before it is logged and broadcast, so an observer that calls getFCMToken
    // sees the new value.
    fcmToken_ = token;
  }
  logInfo(logLine, kSource);
  // The token also rides in the user info under "token".
  platform::Services::current().notificationCenter()->post(std::string(fcmTokenUpdatedNotification), kObject,
                                                           {{"token", token}});
}

void QuelloraSDK::setFCMToken(const std::string& token) { storeFCMToken(token, "FCM token set in SDK"); }

void QuelloraSDK::updateFCMToken(const std::string& token) { storeFCMToken(token, "FCM token updated in SDK"); }

std::optional<std::string> QuelloraSDK::getFCMToken() const {
  std::lock_guard lock(mutex_);
  return fcmToken_;
}

void QuelloraSDK::captureVerificationRequestPayload(const nlohmann::json& body) {
  std::string error;
  // The text and summary are both built before locking, keeping the critical section short.
  const std::optional<std::string> text = prettyJSON(body, &error);
  // The summary is held as an immutable shared object, so later reads copy from it without
  // summarizing again.
  auto summary = std::make_shared<const nlohmann::json>(summaryOf(body));
  {
    std::lock_guard lock(mutex_);
    lastVerificationRequestPayload_ = text;  // never an earlier capture's text
    lastVerificationRequestPayloadSummary_ = summary;
  }
  // Only a successful capture is logged; the size is the pretty text's byte count.
  if (text) logInfo("📋 Verification request payload captured (" + std::to_string(text->size()) + " bytes)", kSource);
  nlohmann::json userInfo = {{"payload", text.value_or("")}, {"summary", *summary}};
  // On failure observers get an empty payload, the summary and an "error" message.
  if (!text) userInfo["error"] = "The verification request could not be written as JSON: " + error;
  // The post is deferred to the main queue, so observers run there rather than on the capturing
  // thread.
  platform::Services::current().mainQueue()->async([userInfo = std::move(userInfo)] {
    platform::Services::current().notificationCenter()->post(std::string(verificationRequestWillSendNotification),
                                                             kObject, userInfo);
  });
}

// Drops only the full text; the summary stays readable after release.
void QuelloraSDK::releaseVerificationRequestPayload() {
  std::lock_guard lock(mutex_);
  lastVerificationRequestPayload_.reset();
}

std::optional<std::string> QuelloraSDK::lastVerificationRequestPayload() const {
  std::lock_guard lock(mutex_);
  return lastVerificationRequestPayload_;
}

std::optional<nlohmann::json> QuelloraSDK::lastVerificationRequestPayloadSummary() const {
  std::lock_guard lock(mutex_);
  if (!lastVerificationRequestPayloadSummary_) return std::nullopt;
  return *lastVerificationRequestPayloadSummary_;
}

std::optional<std::string> QuelloraSDK::getVerificationRequestSummaryJSON() const {
  const auto summary = lastVerificationRequestPayloadSummary();
  // Serializes the stored summary again; absent when nothing was captured.
  return summary ? prettyJSON(*summary) : std::nullopt;
}

}  // namespace Quellora
