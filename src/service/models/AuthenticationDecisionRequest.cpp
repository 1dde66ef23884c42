/*
 * Converts a user's authentication decision between a flat string map, JSON and the struct, with
 * every field optional.
 */
#include "quellora/AuthenticationDecisionRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

// Every key is always present: a missing challengeId becomes "0", a missing provider becomes a
// fixed default name, and other strings become empty.
std::map<std::string, std::string> AuthenticationDecisionRequest::toEncodableBody() const {
  return {{"challengeId", std::to_string(challengeId.value_or(0))},
          {"userId", userId.value_or("")},
          {"userResponse", userResponse.value_or("")},
          {"stateToken", stateToken.value_or("")},
          {"provider", provider.value_or("Okta")}};
}

// Absent fields are omitted here, so the provider default applies only to the map body.
nlohmann::json AuthenticationDecisionRequest::encode() const {
  nlohmann::json json = nlohmann::json::object();
  if (challengeId) json["challengeId"] = *challengeId;
  if (userId) json["userId"] = *userId;
  if (userResponse) json["userResponse"] = *userResponse;
  if (stateToken) json["stateToken"] = *stateToken;
  if (provider) json["provider"] = *provider;
  return json;
}

AuthenticationDecisionRequest AuthenticationDecisionRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  AuthenticationDecisionRequest request;
  request.challengeId = fields.optionalInt("challengeId");
  request.userId = fields.optionalString("userId");
  request.userResponse = fields.optionalString("userResponse");
  request.stateToken = fields.optionalString("stateToken");
  request.provider = fields.optionalString("provider");
  return request;
}

}  // namespace Quellora
