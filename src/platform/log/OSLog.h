#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace Quellora::platform {

enum class OSLogType { debug, info, defaultType, error, fault };

struct OSLogRecord {
  std::string subsystem;
  std::string category;
  OSLogType type;
  std::string message;
};

// The operating-system logger: one logger per subsystem and category. Records go
// to the current sink; by default one line each on standard error. Debug lines
// are dropped unless debug is enabled for the logger's category: by the
// environment (QUELLORA_LOG_DEBUG=secureMessaging,tagReader or "all") or by
// setDebugCategories(). Info and above are always written.
class OSLog {
 public:
  using Sink = std::function<void(const OSLogRecord&)>;

  OSLog(std::string subsystem, std::string category);

  void log(OSLogType type, std::string_view message) const;
  // Whether a line of `type` would be written; callers skip building debug lines when not.
  bool isEnabled(OSLogType type) const {
    return type != OSLogType::debug || debugEnabled_->load(std::memory_order_relaxed);
  }
  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  // Replaces the sink for every logger (nullptr restores standard error); returns the previous one.
  static Sink setSink(Sink sink);
  static std::string_view typeName(OSLogType type);

  // Enables debug for the comma-separated categories ("all" for every one, "" for
  // none) and disables it for the others; returns the previous list.
  static std::string setDebugCategories(std::string categories);

 private:
  std::string subsystem_;
  std::string category_;
  const std::atomic<bool>* debugEnabled_;
};

}  // namespace Quellora::platform
