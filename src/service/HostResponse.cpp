/*
 * Converts the status record: statusCode is required both ways, while message and payload are
 * optional when read and are left out when written if absent.
 */
#include "service/HostResponse.h"

#include "sdk/JSONFields.h"

namespace Quellora {

// The optional keys become nullopt when missing. Whether a null value also counts as missing is
// decided by JSONFields.
HostResponse HostResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  return HostResponse{fields.requireInt("statusCode"), fields.optionalString("message"),
                      fields.optionalString("payload")};
}

// Starts from the required key alone, so a record with neither optional field encodes as
// {"statusCode": n}.
nlohmann::json HostResponse::encode() const {
  nlohmann::json json = {{"statusCode", statusCode}};
  // Absent fields are left out rather than written as null, so decode reads them back as absent.
  if (message) json["message"] = *message;
  if (payload) json["payload"] = *payload;
  return json;
}

}  // namespace Quellora
