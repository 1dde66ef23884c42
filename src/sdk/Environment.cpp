/*
 * Keeps every Environment case's strings in one table and derives the accessors, the case list and
 * the JSON conversion from it. JSON holds the raw value, and reading accepts only a string equal
 * to one of them.
 */
#include "quellora/Environment.h"

#include <nlohmann/json.hpp>

namespace Quellora {

namespace {
struct EnvironmentRow {
  Environment environment;
  std::string_view rawValue;
  std::string_view displayName;
  std::string_view caseName;
  std::string_view urlToken;
};

// row() indexes this table by each case's underlying value, so the rows must stay in enum order.
// The lowercase and capitalised cases share display names and URL tokens but have distinct raw
// values, so each raw value maps back to exactly one case. Both production cases have an empty URL
// token.
constexpr std::array<EnvironmentRow, 10> kRows{{
    {Environment::development, "development", "Development", "development", "dev"},
    {Environment::production, "production", "Production", "production", ""},
    {Environment::qa, "qa", "QA", "qa", "qa"},
    {Environment::staging, "staging", "Staging", "staging", "stage"},
    {Environment::sandbox, "sandbox", "Sandbox", "sandbox", "sandbox"},
    {Environment::Development, "dev", "Development", "Development", "dev"},
    {Environment::Production, "prod", "Production", "Production", ""},
    {Environment::QA, "qa-env", "QA", "QA", "qa"},
    {Environment::Staging, "stage", "Staging", "Staging", "stage"},
    {Environment::Sandbox, "sandbox-env", "Sandbox", "Sandbox", "sandbox"},
}};

// at() throws out_of_range for a value beyond the table.
const EnvironmentRow& row(Environment environment) { return kRows.at(static_cast<size_t>(environment)); }
}  // namespace

std::string_view rawValue(Environment environment) { return row(environment).rawValue; }
std::string_view displayName(Environment environment) { return row(environment).displayName; }
std::string_view caseName(Environment environment) { return row(environment).caseName; }
std::string_view urlToken(Environment environment) { return row(environment).urlToken; }

const std::array<Environment, 10>& allEnvironments() {
  // Built once, on the first call, in table order.
  static const std::array<Environment, 10> all = [] {
    std::array<Environment, 10> cases{};
    for (size_t i = 0; i < kRows.size(); ++i) cases[i] = kRows[i].environment;
    return cases;
  }();
  return all;
}

template <>
std::optional<Environment> fromRawValue<Environment>(std::string_view raw) {
  for (const auto& entry : kRows) {
    if (entry.rawValue == raw) return entry.environment;
  }
  return std::nullopt;
}

void to_json(nlohmann::json& json, const Environment& environment) { json = std::string(rawValue(environment)); }

void from_json(const nlohmann::json& json, Environment& environment) {
  auto parsed = json.is_string() ? fromRawValue<Environment>(json.get<std::string>()) : std::nullopt;
  // Non-strings and unknown strings both raise nlohmann's type_error 302, which propagates out of
  // get<Environment>().
  if (!parsed) throw nlohmann::json::type_error::create(302, "not an environment raw value", &json);
  environment = *parsed;
}

}  // namespace Quellora
