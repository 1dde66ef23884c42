/*
 * Converts DocumentTypes to and from its raw string, and decodes it from JSON, throwing
 * DecodingError for anything that is not a known raw string.
 */
#include "documents/DocumentTypes.h"

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"

namespace Quellora {

std::string_view rawValue(DocumentTypes type) {
  switch (type) {
    case DocumentTypes::StateId: return "StateId";
    case DocumentTypes::Passport: return "Passport";
    case DocumentTypes::Unknown: return "Unknown";
  }
  // Reached only for a value outside the three enumerators, such as one cast from an int.
  return "Unknown";
}

template <>
std::optional<DocumentTypes> fromRawValue<DocumentTypes>(std::string_view raw) {
  for (DocumentTypes type : allDocumentTypes) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

DocumentTypes decodeDocumentTypes(const nlohmann::json& json) {
  if (json.is_string()) {
    if (auto type = fromRawValue<DocumentTypes>(json.get_ref<const std::string&>())) return *type;
  }
  // A non-string JSON value and an unknown string, such as "passport" in lower case, both end
  // here.
  throw DecodingError(DecodingError::Kind::dataCorrupted, "", "Cannot initialize DocumentTypes from invalid String value");
}

}  // namespace Quellora
