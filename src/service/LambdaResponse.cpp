/*
 * Decodes and encodes the Lambda-style envelope, then parses its body string as JSON in a second
 * step.
 */
#include "service/LambdaResponse.h"

#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"

namespace Quellora {

LambdaResponse LambdaResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  // Both keys are required. A body that is not a string, even a nested object, fails here, before
  // bodyJSON is ever reached.
  return LambdaResponse{fields.requireInt("statusCode"), fields.requireString("body")};
}

nlohmann::json LambdaResponse::encode() const { return {{"statusCode", statusCode}, {"body", body}}; }

// Any JSON value passes, scalars included, unlike toJSON: a body of "\"ok\"" yields the JSON
// string ok. An empty body is not JSON and throws.
nlohmann::json LambdaResponse::bodyJSON() const {
  auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    // Reports the failure at path "body", so the error points at the envelope field rather than
    // the outer document.
    throw DecodingError(DecodingError::Kind::dataCorrupted, "body", "The envelope body is not valid JSON");
  }
  return json;
}

}  // namespace Quellora
