/*
 * Decodes a face-mesh reply that requires statusCode and message and may carry meshId and
 * deviceId. success stays empty when its key is missing or null.
 */
#include "quellora/FaceMeshResponse.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

FaceMeshResponse FaceMeshResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  std::optional<bool> success;
  if (fields.has("success") && !json.at("success").is_null()) success = fields.requireBool("success");
  return FaceMeshResponse{fields.requireInt("statusCode"), fields.requireString("message"),
                          fields.optionalString("meshId"), success, fields.optionalString("deviceId")};
}

}  // namespace Quellora
