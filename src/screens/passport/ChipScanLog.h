#pragma once

#include <string>
#include <string_view>

namespace Quellora::ChipScanLog {

// A console line: the text on standard output and the same text in the system log.
void console(const std::string& line);
// A console line whose system-log copy is `format` filled printf-style from the arguments.
void console(const std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Kit-log lines from the chip scan screen.
void debug(std::string_view message);
void warning(std::string_view message);

}  // namespace Quellora::ChipScanLog
