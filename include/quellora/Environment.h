#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/RawValue.h"

namespace Quellora {

// The deployment every service call, keychain item and TLS identity is scoped to.
// Both forms of a deployment share display name and URL token but not raw value.
enum class Environment {
  development,
  production,
  qa,
  staging,
  sandbox,
  Development,
  Production,
  QA,
  Staging,
  Sandbox,
};

// The stored identity of an environment: "development", "dev", "qa-env", ...
QUELLORA_API std::string_view rawValue(Environment environment);
QUELLORA_API std::string_view displayName(Environment environment);
// The case name as written in code: "sandbox", "QA", ...
QUELLORA_API std::string_view caseName(Environment environment);
// What replaces "#env#" in endpoint templates: "dev", "qa", "stage", "sandbox", or empty for production.
QUELLORA_API std::string_view urlToken(Environment environment);
QUELLORA_API const std::array<Environment, 10>& allEnvironments();

template <>
QUELLORA_API std::optional<Environment> fromRawValue<Environment>(std::string_view raw);

// JSON: the raw value as a string; decoding anything else throws nlohmann::json::type_error.
QUELLORA_API void to_json(nlohmann::json& json, const Environment& environment);
QUELLORA_API void from_json(const nlohmann::json& json, Environment& environment);

// Service kinds; no endpoint is derived from them.
enum class ServiceType { verification, authentication, faceMesh, certificate, document, face };

}  // namespace Quellora
