#pragma once

#include <functional>
#include <string_view>

namespace Quellora::platform {

// The kit's console: one whole line to standard output (or to the sink set), never interleaved with another.
void print(std::string_view line);

// The system log (NSLog): `line` at the default level, subsystem systemLogSubsystem, category systemLogCategory.
inline constexpr std::string_view systemLogSubsystem = "com.quellora.sdk";
inline constexpr std::string_view systemLogCategory = "console";
void systemLog(std::string_view line);

using ConsoleSink = std::function<void(std::string_view line)>;
// Sends every console line to `sink` (nullptr restores standard output); returns the previous sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

// A test's seam: `hook` runs while a line goes to standard output, after the line and
// before its break (nullptr: none).
void setConsoleMidLineHook(std::function<void()> hook);

}  // namespace Quellora::platform
