#pragma once

#include <string_view>

#include "quellora/Export.h"
#include "quellora/RawValue.h"

namespace Quellora {

// The kind of one log entry.
enum class LogType { debug = 0, info = 1, warning = 2, error = 3 };

QUELLORA_API int64_t rawValue(LogType type);
// "[DEBUG] ", "[INFO] ", "[WARN] ", "[ERROR] ": the prefix of an exported line.
QUELLORA_API std::string_view typePrefix(LogType type);
// "🔍 DEBUG, [", ...: the start of a console line.
QUELLORA_API std::string_view consoleTag(LogType type);
// A display colour as hex text: light grey, white, yellow, red.
QUELLORA_API std::string_view color(LogType type);

template <>
QUELLORA_API std::optional<LogType> fromRawValue<LogType>(int64_t raw);

}  // namespace Quellora
