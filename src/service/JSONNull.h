#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// A value that is always JSON null.
class JSONNull {
 public:
  // Throws DecodingError (typeMismatch at `path`, "Wrong type for JSONNull") for anything but null.
  static JSONNull decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const JSONNull&) const { return true; }
  size_t hash() const { return 0; }
};

}  // namespace Quellora
