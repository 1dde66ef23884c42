/*
 * Decodes an approval result reply. message and responseValue are required strings, while the four
 * numeric fields go through JSONFields' lenient integer reader.
 */
#include "quellora/ApprovalResultData.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

ApprovalResultData ApprovalResultData::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  ApprovalResultData data;
  data.statusCode = fields.lenientInt("statusCode");
  data.message = fields.requireString("message");
  data.requestId = fields.lenientInt("requestId");
  data.clientId = fields.lenientInt("clientId");
  data.clientGroupId = fields.lenientInt("clientGroupId");
  data.responseValue = fields.requireString("responseValue");
  return data;
}

}  // namespace Quellora
