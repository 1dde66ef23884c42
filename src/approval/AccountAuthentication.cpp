// AuthenticationResponse::authenticateAccount: is the enrolled member's account active?

#include <exception>

#include <nlohmann/json.hpp>

#include "approval/HostSettings.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/StringFormatter.h"
#include "quellora/AppConstants.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/JSONFields.h"
#include "sdk/Utilities.h"
#include "service/APIManager.h"
#include "service/KeychainHelper.h"
#include "service/LogRedaction.h"
#include "service/TLSSessionManager.h"

namespace Quellora {

namespace {
// Every logError and logInfo call in this file passes this tag, so their entries name the same
// source.
constexpr std::string_view kSource = "AuthenticationResponse";
constexpr std::string_view kPrefix = "QuelloraSDK: ";

// Console lines go through platform::print with the fixed "QuelloraSDK: " prefix, while the log
// calls carry kSource instead.
void console(const std::string& line) { platform::print(std::string(kPrefix) + line); }

// The first `count` code points of well-formed UTF-8 `text`.
std::string prefix(const std::string& text, size_t count) {
  // Cutting by code point rather than by byte keeps a multi-byte character whole; it is used to
  // print only the first 20 code points of the FCM token.
  return std::string(platform::leadingCodePoints(text, count));
}

// A whole number greater than 0 that fits a signed 64-bit integer (1.0 included).
bool isActive(const nlohmann::json& value) {
  const auto whole = integerValue(value);
  return whole && *whole > 0;
}

// The envelope statuses with which the service refuses the member itself.
bool refusesMember(int64_t status) { return status == 401 || status == 403 || status == 404; }

// Parsing with exceptions off turns malformed text into a discarded value, so a bad payload yields
// false instead of throwing out of authenticateAccount.
bool payloadHasActiveAccount(const std::string& payload) {
  const auto json = nlohmann::json::parse(payload, nullptr, false);
  // Only unparseable text or a bare scalar is logged as a parse error; a single JSON object passes
  // here and then gives false without a log line.
  if (json.is_discarded() || !(json.is_array() || json.is_object())) {
    logError("Error in parsing Authentication Data", kSource);
    return false;
  }
  // The payload must be an array whose entries are all objects: [{"AccountActive":1}, 5] gives
  // false even though its first entry is active.
  if (!json.is_array()) return false;
  for (const auto& account : json) {
    if (!account.is_object()) return false;
  }
  // One account whose AccountActive passes isActive is enough; an empty array gives false.
  for (const auto& account : json) {
    if (const auto found = account.find("AccountActive"); found != account.end() && isActive(*found)) return true;
  }
  return false;
}
}  // namespace

bool AuthenticationResponse::authenticateAccount() {
  // Demo mode answers true before any keychain, device or network access.
  if (QuelloraSDK::shared().isDemoModeInEffect()) return true;
  const std::string environment(rawValue(QuelloraSDK::shared().environment()));
  const std::string key = HostSettings::memberIdKey();
  console("🔐 [AUTH] Starting authentication for environment: " + environment);
  const auto memberId = HostSettings::enrolledMemberId();
  if (!memberId) {
    console("⚠️ [AUTH] No member enrolled under " + key);
    return false;
  }
  console("🔐 [AUTH] Member ID key: " + key + ", value: " + truncatedId(*memberId));
  console(std::string("🔐 [AUTH] Certificate loaded: ") + (TLSSessionManager::shared().hasCertificate() ? "true" : "false"));

  const auto deviceInfo = device();
  const std::string deviceModel = deviceInfo->model + "; iOS: " + currentVersion;
  // An empty token is treated like a missing one and reset, so both setRegistrationToken and the
  // request carry an absent token rather than "".
  auto token = KeychainHelper::standard().getFCMToken(environment);
  if (token && !token->empty()) {
    console("✅ [AUTH] FCM token retrieved: " + prefix(*token, 20) + "...");
  } else {
    token.reset();
    console("⚠️ [AUTH] FCM token not found for environment: " + environment);
  }
  // The token is stored before the request is sent, so it is kept even when the call below fails.
  setRegistrationToken(token);
  const AuthenticationRequest request{AppConstants::clientId(), AppConstants::clientGroupId(), *memberId,
                                      deviceInfo->identifierForVendor.value_or(""), deviceModel, token};

  // The URL follows the facade's environment, not HostSettings::appEnvironment().
  const auto url = Utilities::buildEndpointURL(ServiceTypes::Authentication, QuelloraSDK::shared().environment());
  if (!url) {
    logError("Failed to build authentication URL", kSource);
    return false;
  }
  console("🔐 [AUTH] Calling authentication API: " + url->absoluteString());
  console("🔐 [AUTH] Request: clientId=" + std::to_string(request.clientId) +
          ", clientGroupId=" + std::to_string(request.clientGroupId) +
          ", accountNumber=" + truncatedId(request.accountNumber));

  int64_t status = 0;
  std::string payload;
  // Every exception ends in false; the dynamic_cast only changes what is printed.
  try {
    const AuthenticationResponse reply = APIManager().authenticate(*url, request);
    status = reply.authenticationData().statusCode;
    payload = reply.authenticationData().payload;
  } catch (const std::exception& error) {
    console("❌ [AUTH] Authentication error occurred");
    const auto* api = dynamic_cast<const APIError*>(&error);
    console(std::string("❌ [AUTH] Error type: ") + (api ? "APIError" : "Error"));
    console(std::string("❌ [AUTH] Error description: ") + error.what());
    if (api) console(std::string("❌ [AUTH] APIError details: ") + error.what());
    logError(std::string("Authentication error: ") + error.what(), kSource);
    return false;
  }
  console("✅ [AUTH] Received response, status: " + std::to_string(status));
  if (status != 200) {
    logInfo("Authentication failed with status: " + std::to_string(status), kSource);
    // Only 401, 403 and 404 delete the enrolled member id, so later calls stop early at the member
    // id check; a failed delete is logged and the result is still false.
    if (refusesMember(status)) {
      try {
        KeychainHelper(std::string(KeychainHelper::legacyService)).remove(key);
      } catch (const std::exception& error) {
        logError(std::string("Could not delete the refused member id: ") + error.what(), kSource);
      }
    }
    return false;
  }
  // A 200 status alone is not enough: the payload decides.
  return payloadHasActiveAccount(payload);
}

}  // namespace Quellora
