/*
 * Converts a face mesh upload request to and from JSON. decode requires six fields and reads two
 * optional strings. encode leaves out absent optionals, while uploadBody always sends both, as
 * empty strings when absent.
 */
#include "service/FaceMeshRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

FaceMeshRequest FaceMeshRequest::decode(const nlohmann::json& json) {
  // The require calls presumably throw when a field is missing or mistyped.
  JSONFields fields(json);
  return FaceMeshRequest{fields.requireInt("clientId"),         fields.requireInt("clientGroupId"),
                         fields.requireString("deviceId"),      fields.requireString("sessionKey"),
                         fields.requireString("faceMeshData"),  fields.optionalString("faceImageBase64"),
                         fields.requireString("timestamp"),     fields.optionalString("deviceModel")};
}

nlohmann::json FaceMeshRequest::encode() const {
  nlohmann::json json{{"clientId", clientId},         {"clientGroupId", clientGroupId}, {"deviceId", deviceId},
                      {"sessionKey", sessionKey},     {"faceMeshData", faceMeshData},   {"timestamp", timestamp}};
  // Keys are added only for present values, so decode of this output gives back the same
  // optionals.
  if (faceImageBase64) json["faceImageBase64"] = *faceImageBase64;
  if (deviceModel) json["deviceModel"] = *deviceModel;
  return json;
}

nlohmann::json FaceMeshRequest::uploadBody() const {
  nlohmann::json json = encode();
  // Overwrites the keys so absent values arrive as empty strings instead of missing keys.
  json["faceImageBase64"] = faceImageBase64.value_or("");
  json["deviceModel"] = deviceModel.value_or("");
  return json;
}

}  // namespace Quellora
