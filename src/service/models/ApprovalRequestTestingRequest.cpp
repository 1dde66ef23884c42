/*
 * JSON form of the request that creates a test approval. Encoding always writes all six fields and
 * decoding requires each of them, so a round trip keeps every value.
 */
#include "quellora/ApprovalRequestTestingRequest.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

nlohmann::json ApprovalRequestTestingRequest::encode() const {
  return {{"clientId", clientId},
          {"clientGroupId", clientGroupId},
          {"deviceId", deviceId},
          {"approvalTitle", approvalTitle},
          {"approvalDescription", approvalDescription},
          {"timeout", timeout}};
}

ApprovalRequestTestingRequest ApprovalRequestTestingRequest::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  ApprovalRequestTestingRequest request;
  request.clientId = fields.requireInt("clientId");
  request.clientGroupId = fields.requireInt("clientGroupId");
  request.deviceId = fields.requireString("deviceId");
  request.approvalTitle = fields.requireString("approvalTitle");
  request.approvalDescription = fields.requireString("approvalDescription");
  request.timeout = fields.requireInt("timeout");
  return request;
}

}  // namespace Quellora
