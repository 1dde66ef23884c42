#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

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
std::string_view rawValue(Environment environment);
std::string_view displayName(Environment environment);
// The case name as written in code: "sandbox", "QA", ...
std::string_view caseName(Environment environment);
// What replaces "#env#" in endpoint templates: "dev", "qa", "stage", "sandbox", or empty for production.
std::string_view urlToken(Environment environment);
const std::array<Environment, 10>& allEnvironments();

template <>
std::optional<Environment> fromRawValue<Environment>(std::string_view raw);

// JSON: the raw value as a string; decoding anything else throws nlohmann::json::type_error.
void to_json(nlohmann::json& json, const Environment& environment);
void from_json(const nlohmann::json& json, Environment& environment);

// Service kinds; no endpoint is derived from them.
enum class ServiceType { verification, authentication, faceMesh, certificate, document, face };

}  // namespace Quellora
