#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quellora/RawValue.h"

namespace Quellora {

// MRZ formats: TD1 (3 x 30), TD2 (2 x 36), anything else read as TD3.
enum class DocTypeEnum { TD1, TD2, OTHER };

std::string rawValue(DocTypeEnum type);
std::string desc(DocTypeEnum type);
// Exactly "TD1", "TD2" or "OTHER"; none for any other text.
template <>
std::optional<DocTypeEnum> fromRawValue<DocTypeEnum>(std::string_view raw);

}  // namespace Quellora
