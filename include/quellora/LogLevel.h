#pragma once

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/LogType.h"
#include "quellora/RawValue.h"

namespace Quellora {

// The log filter: a level lets through its own type and every more severe one.
enum class LogLevel { debug = 0, info = 1, warning = 2, error = 3 };

QUELLORA_API int64_t rawValue(LogLevel level);
QUELLORA_API bool shouldShow(LogLevel level, LogType type);

template <>
QUELLORA_API std::optional<LogLevel> fromRawValue<LogLevel>(int64_t raw);

// JSON: the integer raw value; anything outside 0-3 fails decoding.
QUELLORA_API void to_json(nlohmann::json& json, const LogLevel& level);
QUELLORA_API void from_json(const nlohmann::json& json, LogLevel& level);

}  // namespace Quellora
