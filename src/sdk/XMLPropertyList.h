#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// A strict reader of XML property lists into JSON: dict -> object, array,
// string, integer (64-bit), real, true, false, date (its text) and data (its
// Base64 text without white space). It takes an XML declaration, the plist
// DOCTYPE line (never resolved), comments, the five predefined entities and
// numeric character references; anything else (other entities, an internal
// DTD subset, CDATA, unknown tags, nesting deeper than 64) gives none.
class XMLPropertyList {
 public:
  static std::optional<nlohmann::json> parse(std::string_view text);
};

}  // namespace Quellora
