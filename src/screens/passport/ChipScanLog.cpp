/*
 * Sends the chip scan screen's lines either to standard output and the system log (the console
 * overloads) or to the kit log under the screen's source tag (debug and warning).
 */
#include "screens/passport/ChipScanLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/foundation/Console.h"
#include "quellora/LogManager.h"

namespace Quellora::ChipScanLog {

namespace {
constexpr std::string_view source = "ScanChipView";
}  // namespace

void console(const std::string& line) {
  platform::print(line);
  platform::systemLog(line);
}

void console(const std::string& line, const char* format, ...) {
  platform::print(line);
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  // The measuring pass uses up a va_list, so it reads a copy and the original then fills the
  // buffer.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  // One extra byte holds the terminator. If measuring fails and gives a negative length, the
  // buffer has one byte and the system log gets an empty line.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  platform::systemLog(text.data());
}

void debug(std::string_view message) { logDebug(message, source); }
void warning(std::string_view message) { logWarning(message, source); }

}  // namespace Quellora::ChipScanLog
