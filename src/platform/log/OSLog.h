#pragma once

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
// to the current sink; by default one line each on standard error.
class OSLog {
 public:
  using Sink = std::function<void(const OSLogRecord&)>;

  OSLog(std::string subsystem, std::string category);

  void log(OSLogType type, std::string_view message) const;
  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  // Replaces the sink for every logger (nullptr restores standard error); returns the previous one.
  static Sink setSink(Sink sink);
  static std::string_view typeName(OSLogType type);

 private:
  std::string subsystem_;
  std::string category_;
};

}  // namespace Quellora::platform
