#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// The face-mesh upload's reply; only decoded.
struct QUELLORA_API FaceMeshResponse {
  int64_t statusCode = 0;
  std::string message;
  std::optional<std::string> meshId;
  std::optional<bool> success;
  std::optional<std::string> deviceId;

  bool operator==(const FaceMeshResponse&) const = default;

  // statusCode and message required; the others may be missing or null; other keys are ignored.
  static FaceMeshResponse decode(const nlohmann::json& json);
};

}  // namespace Quellora
