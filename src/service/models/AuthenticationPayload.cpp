/*
 * Converts one account entry with capitalised keys. decode passes its path to JSONFields, so a
 * failure inside an array of entries can name the element it came from.
 */
#include "service/models/AuthenticationPayload.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

nlohmann::json AuthenticationPayload::encode() const {
  return {{"AccountId", accountID}, {"AccountActive", accountActive}, {"DeviceId", deviceID}};
}

AuthenticationPayload AuthenticationPayload::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  const int64_t accountID = fields.requireInt("AccountId");
  const int64_t accountActive = fields.requireInt("AccountActive");
  return {accountID, accountActive, fields.requireString("DeviceId")};
}

}  // namespace Quellora
