/*
 * Gives three views of one verification request: a string map for the request body, a log
 * dictionary that hides the image data, and JSON for encode and decode. clientId, deviceId and
 * accountNumber are always present; every other member is optional and each view handles an absent
 * value in its own way.
 */
#include "quellora/VerificationRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

namespace {
// An absent value becomes the literal text "nil", not JSON null, so the log dictionary always has
// every key.
nlohmann::json textOrNil(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json("nil");
}

nlohmann::json numberOrNil(const std::optional<int64_t>& number) {
  return number ? nlohmann::json(*number) : nlohmann::json("nil");
}

// Keeps base64 image data out of the log dictionary by writing only whether an image is set. An
// empty string still counts as "Populated".
const char* populated(const std::optional<std::string>& image) { return image ? "Populated" : "Not Populated"; }
}  // namespace

// Absent numbers default to 1 and absent strings to "". So a request with no clientGroupId sends
// "1", and one with no images sends three empty strings. The receiver cannot tell a default from a
// value that was actually set.
std::map<std::string, std::string> VerificationRequest::toEncodableBody() const {
  return {
      {"clientId", std::to_string(clientId)},
      {"clientGroupId", std::to_string(clientGroupId.value_or(1))},
      {"frontImageBase64", frontImageBase64.value_or("")},
      {"backImageBase64", backImageBase64.value_or("")},
      {"faceImageBase64", faceImageBase64.value_or("")},
      {"documentType", std::to_string(documentType.value_or(1))},
      {"deviceId", deviceId},
      {"deviceModel", deviceModel.value_or("")},
      {"fcmToken", fcmToken.value_or("")},
      {"oktaId", oktaId.value_or("")},
      {"accountNumber", accountNumber},
  };
}

// Numbers stay JSON numbers here, unlike the string map, where std::to_string turns them into
// text.
nlohmann::json VerificationRequest::toDictionaryWithoutImages() const {
  return {
      {"clientId", clientId},
      {"clientGroupId", numberOrNil(clientGroupId)},
      {"frontImageBase64", populated(frontImageBase64)},
      {"backImageBase64", populated(backImageBase64)},
      {"faceImageBase64", populated(faceImageBase64)},
      {"documentType", numberOrNil(documentType)},
      {"deviceId", deviceId},
      {"deviceModel", textOrNil(deviceModel)},
      {"fcmToken", textOrNil(fcmToken)},
      {"oktaId", textOrNil(oktaId)},
      {"accountNumber", accountNumber},
  };
}

// The optional members go through putIfPresent. The three required ones are always assigned.
nlohmann::json VerificationRequest::encode() const {
  nlohmann::json json = {{"clientId", clientId}};
  putIfPresent(json, "clientGroupId", clientGroupId);
  putIfPresent(json, "frontImageBase64", frontImageBase64);
  putIfPresent(json, "backImageBase64", backImageBase64);
  putIfPresent(json, "faceImageBase64", faceImageBase64);
  putIfPresent(json, "documentType", documentType);
  json["deviceId"] = deviceId;
  putIfPresent(json, "deviceModel", deviceModel);
  putIfPresent(json, "fcmToken", fcmToken);
  putIfPresent(json, "oktaId", oktaId);
  json["accountNumber"] = accountNumber;
  return json;
}

// Mirrors encode: clientId, deviceId and accountNumber are required, and any optional key that is
// missing leaves its member empty.
VerificationRequest VerificationRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  VerificationRequest request;
  request.clientId = fields.requireInt("clientId");
  request.clientGroupId = fields.optionalInt("clientGroupId");
  request.frontImageBase64 = fields.optionalString("frontImageBase64");
  request.backImageBase64 = fields.optionalString("backImageBase64");
  request.faceImageBase64 = fields.optionalString("faceImageBase64");
  request.documentType = fields.optionalInt("documentType");
  request.deviceId = fields.requireString("deviceId");
  request.deviceModel = fields.optionalString("deviceModel");
  request.fcmToken = fields.optionalString("fcmToken");
  request.oktaId = fields.optionalString("oktaId");
  request.accountNumber = fields.requireString("accountNumber");
  return request;
}

}  // namespace Quellora
