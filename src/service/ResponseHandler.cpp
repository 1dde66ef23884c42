/*
 * Converts between JSON and the public fields through HostResponse, so both types share one JSON
 * shape and its decoding errors.
 */
#include "service/ResponseHandler.h"

#include <nlohmann/json.hpp>

#include "service/HostResponse.h"

namespace Quellora {

ResponseHandler::ResponseHandler(const nlohmann::json& json) {
  HostResponse fields = HostResponse::decode(json);
  statusCode = fields.statusCode;
  message = std::move(fields.message);
  payload = std::move(fields.payload);
}

nlohmann::json ResponseHandler::encode() const { return HostResponse{statusCode, message, payload}.encode(); }

}  // namespace Quellora
