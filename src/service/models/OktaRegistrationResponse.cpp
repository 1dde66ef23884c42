/*
 * Reads and writes the Okta registration reply, in which every member is optional. From that reply
 * it derives a success flag and a message to show. resultMessage asks isSuccessful first and picks
 * its text based on the answer.
 */
#include "service/models/OktaRegistrationResponse.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/AsciiCase.h"
#include "sdk/JSONFields.h"

namespace Quellora {

bool OktaRegistrationResponse::isSuccessful() const {
  // A missing status counts as failure. "success" and "Success" both count as success.
  return status && platform::equalsIgnoringAsciiCase(*status, "SUCCESS");
}

std::string OktaRegistrationResponse::resultMessage() const {
  if (isSuccessful()) return message.value_or("Okta registration successful");
  // On failure the error comes before the message. With no error and message "Locked" the result
  // is "Locked"; with neither it is "Okta registration failed". On success any error is ignored.
  return error.value_or(message.value_or("Okta registration failed"));
}

OktaRegistrationResponse OktaRegistrationResponse::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  OktaRegistrationResponse response;
  response.status = fields.optionalString("status");
  response.message = fields.optionalString("message");
  response.userId = fields.optionalString("userId");
  response.error = fields.optionalString("error");
  response.details = fields.optionalString("details");
  response.hint = fields.optionalString("hint");
  response.missing = fields.optionalStringArray("missing");
  return response;
}

nlohmann::json OktaRegistrationResponse::encode() const {
  nlohmann::json json = nlohmann::json::object();
  // put skips empty members, so absent values leave their key out instead of writing null. Decode
  // reads a missing key as absent, so the two match.
  const auto put = [&json](const char* key, const std::optional<std::string>& value) {
    if (value) json[key] = *value;
  };
  put("status", status);
  put("message", message);
  put("userId", userId);
  put("error", error);
  put("details", details);
  put("hint", hint);
  if (missing) json["missing"] = *missing;
  return json;
}

}  // namespace Quellora
