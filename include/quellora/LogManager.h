#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quellora/Export.h"
#include "quellora/LogLevel.h"
#include "quellora/LogType.h"
#include "quellora/Subscription.h"

namespace Quellora {

// The kit's log: each call that passes the level filter prints one console line
// at once and appends an entry to a list of the newest 2500 on the main queue.
class QUELLORA_API LogManager {
 public:
  struct QUELLORA_API LogEntry {
    std::string id;  // random UUID text
    std::chrono::system_clock::time_point timestamp;
    std::string message;
    LogType type;
    std::string source;

    LogEntry(std::chrono::system_clock::time_point timestamp, std::string message, LogType type, std::string source);
    // "yyyy-MM-dd HH:mm:ss.SSS" in local time.
    std::string formattedTimestamp() const;
  };

  static constexpr size_t maxLogEntries = 2500;

  // Created on first use; creating it installs the uncaught-error handler.
  static LogManager& shared();

  static LogLevel logLevel();
  static void setLogLevel(LogLevel level);

  void debug(std::string_view message, std::string_view source);
  void info(std::string_view message, std::string_view source);
  void warning(std::string_view message, std::string_view source);
  void error(std::string_view message, std::string_view source);

  // Oldest first.
  std::vector<LogEntry> logs() const;
  // Called before each change of the list, on the main queue.
  [[nodiscard]] Subscription observeChanges(std::function<void()> willChange);
  // Every entry as an export line, then the device block.
  std::string exportLogs() const;
  void clearLogs();

  // Empties the list at once and makes the level filter start again from AppConstants.
  static void resetForTesting();

  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

 private:
  LogManager();
  void log(LogType type, std::string_view message, std::string_view source);
  void addLog(std::string message, LogType type, std::string source);

  struct State;
  std::shared_ptr<State> state_;
};

QUELLORA_API void logDebug(std::string_view message, std::string_view source);
QUELLORA_API void logInfo(std::string_view message, std::string_view source);
QUELLORA_API void logWarning(std::string_view message, std::string_view source);
QUELLORA_API void logError(std::string_view message, std::string_view source);

// Reports an error nothing caught: a console line now, an error entry from
// "ExceptionHandler" once the main queue runs. The installed terminate handler
// calls it with the exception's type name and what(), then aborts.
QUELLORA_API void handleUncaughtException(std::string_view name, const std::optional<std::string>& reason);

}  // namespace Quellora
