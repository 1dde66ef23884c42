/*
 * Holds the authentication reply in a never-destroyed shared instance, alongside device and
 * demo-mode accessors. The device is read afresh from the platform services on each call. The demo
 * flag lives in user defaults rather than in the object, so every instance sees the same flag.
 */
#include "quellora/AuthenticationResponse.h"

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/JSONFields.h"

namespace Quellora {

namespace {
constexpr const char* kDemoMode = "isDemoMode";
}

AuthenticationResponse& AuthenticationResponse::shared() {
  static auto* instance = new AuthenticationResponse();
  return *instance;
}

// The system version is captured once at construction, so later changes are not reflected.
AuthenticationResponse::AuthenticationResponse()
    : currentVersion(platform::Services::current().device()->systemVersion) {}

std::shared_ptr<const platform::DeviceInfo> AuthenticationResponse::device() const {
  return platform::Services::current().device();
}

bool AuthenticationResponse::isDemoMode() const {
  const auto stored = platform::Services::current().userDefaults()->object(kDemoMode);
  // True only for a stored boolean true; a missing key or a value of another type reads as false.
  return stored && stored->is_boolean() && stored->get<bool>();
}

void AuthenticationResponse::setIsDemoMode(bool value) {
  platform::Services::current().userDefaults()->set(kDemoMode, value);
}

AuthenticationResponse AuthenticationResponse::decode(const nlohmann::json& json) {
  const JSONFields reply(json);
  // The reply must contain an authentication_data object. Its statusCode, message and payload are
  // all required, and the payload is kept as a string.
  const JSONFields fields(reply.requireObject("authentication_data"), "authentication_data");
  AuthenticationResponse response;
  response.authenticationData_.statusCode = fields.requireInt("statusCode");
  response.authenticationData_.message = fields.requireString("message");
  response.authenticationData_.payload = fields.requireString("payload");
  return response;
}

}  // namespace Quellora
