/*
 * Encodes and decodes the requestId and success pair of an approval reply; decoding requires both
 * keys.
 */
#include "quellora/ApprovalRequestData.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

nlohmann::json ApprovalRequestData::encode() const { return {{"requestId", requestId}, {"success", success}}; }

ApprovalRequestData ApprovalRequestData::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  const int64_t requestId = fields.requireInt("requestId");
  return {requestId, fields.requireBool("success")};
}

}  // namespace Quellora
