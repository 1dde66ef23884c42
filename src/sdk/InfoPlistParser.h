#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// Reads the host bundle's "info.plist" (an XML property list).
struct InfoPlistParser {
  // The file's whole top-level dictionary, whatever the key (it is not
  // consulted); absent, with an error log line, when the file is missing,
  // unreadable, not an XML property list or not a dictionary at the top.
  static std::optional<nlohmann::json> getDictValue(const std::string& key);
};

}  // namespace Quellora
