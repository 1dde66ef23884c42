/*
 * Looks up each log type's export prefix, console tag and color in a four-row table indexed by raw
 * value, and validates raw values.
 */
#include "quellora/LogType.h"

#include <array>

namespace Quellora {

namespace {
struct LogTypeRow {
  std::string_view prefix;
  std::string_view tag;
  std::string_view color;
};

constexpr std::array<LogTypeRow, 4> kRows{{
    {"[DEBUG] ", "\U0001F50D DEBUG, [", "#AAAAAA"},
    {"[INFO] ", "\u2139\uFE0F INFO, [", "#FFFFFF"},
    {"[WARN] ", "\u26A0\uFE0F WARNING, [", "#FFFF00"},
    {"[ERROR] ", "\u274C ERROR, [", "#FF0000"},
}};
}  // namespace

int64_t rawValue(LogType type) { return static_cast<int64_t>(type); }
// at() throws std::out_of_range for a type whose raw value lies outside 0..3.
std::string_view typePrefix(LogType type) { return kRows.at(static_cast<size_t>(type)).prefix; }
std::string_view consoleTag(LogType type) { return kRows.at(static_cast<size_t>(type)).tag; }
std::string_view color(LogType type) { return kRows.at(static_cast<size_t>(type)).color; }

template <>
std::optional<LogType> fromRawValue<LogType>(int64_t raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<LogType>(raw);
}

}  // namespace Quellora
