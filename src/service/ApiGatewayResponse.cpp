/*
 * Decodes and encodes a JSON object in which statusCode is required and headers and body are
 * optional.
 */
#include "service/ApiGatewayResponse.h"

#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"

namespace Quellora {

ApiGatewayResponse ApiGatewayResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  ApiGatewayResponse response{fields.requireInt("statusCode"), std::nullopt, fields.optionalString("body")};
  // A missing or null headers field leaves headers empty; any other value must be an object whose
  // values are all strings.
  if (fields.has("headers") && !json["headers"].is_null()) {
    const auto& headers = fields.requireObject("headers");
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : headers.items()) {
      if (!value.is_string()) {
        // A number under headers, for example, fails with the path "headers.Content-Length" when
        // that is its name.
        throw DecodingError(DecodingError::Kind::typeMismatch, "headers." + name, "Expected to decode a string");
      }
      values.emplace(name, value.get<std::string>());
    }
    response.headers = std::move(values);
  }
  return response;
}

nlohmann::json ApiGatewayResponse::encode() const {
  nlohmann::json json = {{"statusCode", statusCode}};
  // Absent headers and body are left out of the output rather than written as null.
  if (headers) json["headers"] = *headers;
  if (body) json["body"] = *body;
  return json;
}

}  // namespace Quellora
