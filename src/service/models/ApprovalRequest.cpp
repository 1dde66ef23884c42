/*
 * Converts an approval response between a flat string map, JSON and the struct, with every field
 * optional.
 */
#include "quellora/ApprovalRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

// Form-style body in which every key is always present: missing clientId and clientGroupId become
// "1", requestId "0", and strings empty. For example, with only deviceId "d" set it gives clientId
// "1", requestId "0" and responseValue "".
std::map<std::string, std::string> ApprovalRequest::toEncodableBody() const {
  return {{"clientId", std::to_string(clientId.value_or(1))},
          {"clientGroupId", std::to_string(clientGroupId.value_or(1))},
          {"deviceId", deviceId.value_or("")},
          {"requestId", std::to_string(requestId.value_or(0))},
          {"responseValue", responseValue.value_or("")}};
}

// Unlike the map body, absent fields are left out here instead of defaulted.
nlohmann::json ApprovalRequest::encode() const {
  nlohmann::json json = nlohmann::json::object();
  if (clientId) json["clientId"] = *clientId;
  if (clientGroupId) json["clientGroupId"] = *clientGroupId;
  if (deviceId) json["deviceId"] = *deviceId;
  if (requestId) json["requestId"] = *requestId;
  if (responseValue) json["responseValue"] = *responseValue;
  return json;
}

ApprovalRequest ApprovalRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  ApprovalRequest request;
  request.clientId = fields.optionalInt("clientId");
  request.clientGroupId = fields.optionalInt("clientGroupId");
  request.deviceId = fields.optionalString("deviceId");
  request.requestId = fields.optionalInt("requestId");
  request.responseValue = fields.optionalString("responseValue");
  return request;
}

}  // namespace Quellora
