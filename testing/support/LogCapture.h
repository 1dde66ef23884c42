#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/OSLog.h"

namespace Quellora::testing {

// Collects every OS log record for the life of the object instead of writing
// them out, with debug enabled for `debugCategories` (as QUELLORA_LOG_DEBUG
// takes them); restores the previous sink and debug categories after.
class LogCapture {
 public:
  explicit LogCapture(std::string debugCategories = "all");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<platform::OSLogRecord> records() const;
  // The messages of the records filed under `category`, in order.
  std::vector<std::string> messages(const std::string& category) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<platform::OSLogRecord> records_;
  platform::OSLog::Sink previous_;
  std::string previousDebugCategories_;
};

}  // namespace Quellora::testing
