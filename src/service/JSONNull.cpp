/*
 * Decodes a value that must be JSON null, reporting any other type as a typeMismatch at the given
 * path, and encodes back to null.
 */
#include "service/JSONNull.h"

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"

namespace Quellora {

// The path is only carried in the error; it does not affect which values pass.
JSONNull JSONNull::decode(const nlohmann::json& json, const std::string& path) {
  if (!json.is_null()) throw DecodingError(DecodingError::Kind::typeMismatch, path, "Wrong type for JSONNull");
  return JSONNull();
}

// nullptr converts to a JSON null value.
nlohmann::json JSONNull::encode() const { return nullptr; }

}  // namespace Quellora
