/*
 * Decodes a decision result in which every field is optional. The four strings fall back to empty
 * and challengeId goes through the lenient integer reader, filled in the struct's field order.
 */
#include "quellora/AuthenticationDecisionResultData.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

AuthenticationDecisionResultData AuthenticationDecisionResultData::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  return {fields.stringOrEmpty("status"), fields.stringOrEmpty("message"), fields.lenientInt("challengeId"),
          fields.stringOrEmpty("userId"), fields.stringOrEmpty("userResponse")};
}

}  // namespace Quellora
