/*
 * JSON form of the device authentication request. Five fields are always written and required on
 * decode, while fcmToken is written only when set and decodes as absent when missing.
 */
#include "quellora/AuthenticationRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

nlohmann::json AuthenticationRequest::encode() const {
  nlohmann::json json = {{"clientId", clientId},
                         {"clientGroupId", clientGroupId},
                         {"accountNumber", accountNumber},
                         {"deviceId", deviceId},
                         {"deviceModel", deviceModel}};
  if (fcmToken) json["fcmToken"] = *fcmToken;
  return json;
}

AuthenticationRequest AuthenticationRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  AuthenticationRequest request;
  request.clientId = fields.requireInt("clientId");
  request.clientGroupId = fields.requireInt("clientGroupId");
  request.accountNumber = fields.requireString("accountNumber");
  request.deviceId = fields.requireString("deviceId");
  request.deviceModel = fields.requireString("deviceModel");
  request.fcmToken = fields.optionalString("fcmToken");
  return request;
}

}  // namespace Quellora
