/*
 * Gives tests a fresh kit log and a way to read it back. Construction resets the app constants and
 * the log manager, and destruction drains the main queue before resetting the log again.
 * lines(source) also drains the main queue first, so work still queued there has run before the
 * entries are filtered by source and formatted as tag, space, message. logged asks whether one
 * exact formatted line is among them.
 */
#pragma once

#include <string>
#include <vector>

#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

namespace Quellora::test {

// Test services with an empty kit log at debug level; `lines(source)` gives
// what that source logged, as "LEVEL message".
class LoggedTest {
 public:
  LoggedTest() {
    AppConstants::resetForTesting();
    LogManager::resetForTesting();
  }
  ~LoggedTest() {
    services.drainMainQueue();
    LogManager::resetForTesting();
  }

  std::vector<std::string> lines(const std::string& source) {
    services.drainMainQueue();
    std::vector<std::string> found;
    for (const auto& entry : LogManager::shared().logs())
      if (entry.source == source) found.push_back(std::string(levelTag(entry.type)) + " " + entry.message);
    return found;
  }

  bool logged(const std::string& source, const std::string& line) {
    for (const auto& l : lines(source))
      if (l == line) return true;
    return false;
  }

  testing::TestServices services;

 private:
  // Any value outside the four listed cases falls through to "?".
  static const char* levelTag(LogType type) {
    switch (type) {
      case LogType::debug: return "DEBUG";
      case LogType::info: return "INFO";
      case LogType::warning: return "WARN";
      case LogType::error: return "ERROR";
    }
    return "?";
  }
};

}  // namespace Quellora::test
