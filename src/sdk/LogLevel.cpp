/*
 * Maps log levels to integer raw values and JSON, and compares a message type against a level
 * threshold.
 */
#include "quellora/LogLevel.h"

#include <nlohmann/json.hpp>

namespace Quellora {

int64_t rawValue(LogLevel level) { return static_cast<int64_t>(level); }

// A type shows when its raw value is at least the level's: level 2 passes types 2 and 3.
bool shouldShow(LogLevel level, LogType type) { return rawValue(type) >= rawValue(level); }

template <>
std::optional<LogLevel> fromRawValue<LogLevel>(int64_t raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<LogLevel>(raw);
}

void to_json(nlohmann::json& json, const LogLevel& level) { json = rawValue(level); }

void from_json(const nlohmann::json& json, LogLevel& level) {
  auto parsed = json.is_number_integer() ? fromRawValue<LogLevel>(json.get<int64_t>()) : std::nullopt;
  if (!parsed) throw nlohmann::json::type_error::create(302, "not a log level", &json);
  level = *parsed;
}

}  // namespace Quellora
