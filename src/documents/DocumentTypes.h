#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "quellora/RawValue.h"

namespace Quellora {

// The kinds of identity document; raw values equal the case names.
enum class DocumentTypes { StateId, Passport, Unknown };

inline constexpr std::array<DocumentTypes, 3> allDocumentTypes = {DocumentTypes::StateId, DocumentTypes::Passport,
                                                                  DocumentTypes::Unknown};

std::string_view rawValue(DocumentTypes type);

template <>
std::optional<DocumentTypes> fromRawValue<DocumentTypes>(std::string_view raw);

// Decodes a JSON text holding a raw value; throws DecodingError otherwise.
DocumentTypes decodeDocumentTypes(const nlohmann::json& json);

}  // namespace Quellora
