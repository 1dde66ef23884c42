/*
 * Converts the health-check reply between JSON and the struct using the same two keys,
 * "statusCode" and "message", in both directions.
 */
#include "service/HealthCheckResponse.h"

#include "sdk/JSONFields.h"

namespace Quellora {

// Both keys are required. JSONFields reports a missing key or a key of the wrong type.
HealthCheckResponse HealthCheckResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  return HealthCheckResponse{fields.requireInt("statusCode"), fields.requireString("message")};
}

// Writes both keys every time; nothing is left out.
nlohmann::json HealthCheckResponse::encode() const { return {{"statusCode", statusCode}, {"message", message}}; }

}  // namespace Quellora
