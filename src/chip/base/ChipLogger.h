#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "chip/base/LogArgument.h"
#include "platform/log/OSLog.h"

namespace Quellora {

// The loggers of the chip code, one per functional area, all under one
// subsystem. Formats use printf-style conversions (%s, %d, %ld ...), each
// replaced by the next argument; private arguments appear as "<private>".
// Debug lines are written only for the categories the OS log enables.
class ChipLogger {
 public:
  static const std::string& subsystem();

  static const ChipLogger& passportReader();
  static const ChipLogger& tagReader();
  static const ChipLogger& secureMessaging();
  static const ChipLogger& openSSL();
  static const ChipLogger& bac();
  static const ChipLogger& chipAuth();
  static const ChipLogger& pace();

  // Below the enabled level a line costs this test: its arguments are never turned into text.
  void debug(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const {
    if (debugEnabled()) write(platform::OSLogType::debug, format, arguments);
  }
  void info(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const;
  void notice(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const;
  void error(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const;
  void fault(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const;

  const std::string& category() const { return log_.category(); }
  bool debugEnabled() const { return log_.isEnabled(platform::OSLogType::debug); }

  // Shows private arguments in clear; for local debugging only, off by default.
  static void setPrivateDataVisible(bool visible);
  // The line a format and its arguments make under the current visibility.
  static std::string compose(std::string_view format, std::initializer_list<LogArgument> arguments);

 private:
  explicit ChipLogger(std::string category);
  void write(platform::OSLogType type, std::string_view format, std::initializer_list<LogArgument> arguments) const;

  platform::OSLog log_;
};

}  // namespace Quellora
