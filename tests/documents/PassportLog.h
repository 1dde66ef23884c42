/*
 * Captures log entries for one test. The constructor resets the shared LogManager and lowers its
 * level to debug. Each read drains the test services' main queue before reading the shared log.
 * The destructor drains and resets again, so no level or entries reach the next test. contains
 * needs a whole-message match; mentions accepts any substring.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

namespace Quellora::testing {

// The kit's log entries written while the object lives, at every level.
class PassportLog {
 public:
  PassportLog() {
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
  }
  ~PassportLog() {
    services_.drainMainQueue();
    LogManager::resetForTesting();
  }

  std::vector<std::string> messages() {
    services_.drainMainQueue();
    std::vector<std::string> messages;
    for (const auto& entry : LogManager::shared().logs()) messages.push_back(entry.message);
    return messages;
  }
  bool contains(const std::string& message) {
    const auto all = messages();
    return std::find(all.begin(), all.end(), message) != all.end();
  }
  // Whether any entry holds `text` anywhere.
  bool mentions(const std::string& text) {
    const auto all = messages();
    return std::any_of(all.begin(), all.end(), [&](const std::string& m) { return m.find(text) != m.npos; });
  }
  TestServices& services() { return services_; }
  void clear() {
    services_.drainMainQueue();
    LogManager::shared().clearLogs();
    services_.drainMainQueue();
  }

 private:
  TestServices services_;
};

}  // namespace Quellora::testing
