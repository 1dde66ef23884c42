/*
 * Turns an Okta registration request into a flat string map and into JSON, and decodes it back.
 * memberId is always written and is required on decode; userId, userEmail and phoneNumber appear
 * only when set.
 */
#include "service/models/OktaRegistrationRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

std::map<std::string, std::string> OktaRegistrationRequest::toEncodableBody() const {
  std::map<std::string, std::string> body = {{"memberId", memberId}};
  if (userId) body["userId"] = *userId;
  if (userEmail) body["userEmail"] = *userEmail;
  if (phoneNumber) body["phoneNumber"] = *phoneNumber;
  return body;
}

// nlohmann::json objects keep their keys sorted by default, so the order of these assignments does
// not change the output.
nlohmann::json OktaRegistrationRequest::encode() const {
  nlohmann::json json = nlohmann::json::object();
  if (userId) json["userId"] = *userId;
  if (userEmail) json["userEmail"] = *userEmail;
  if (phoneNumber) json["phoneNumber"] = *phoneNumber;
  json["memberId"] = memberId;
  return json;
}

// A missing optional key leaves that member empty, so decoding the output of encode gives back an
// equal request.
OktaRegistrationRequest OktaRegistrationRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  OktaRegistrationRequest request;
  request.userId = fields.optionalString("userId");
  request.userEmail = fields.optionalString("userEmail");
  request.phoneNumber = fields.optionalString("phoneNumber");
  request.memberId = fields.requireString("memberId");
  return request;
}

}  // namespace Quellora
