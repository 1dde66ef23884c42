/*
 * Redirects the OS log into a mutex-guarded list while the object lives. It swaps in new debug
 * categories and a new sink, then restores both from the values those swaps returned.
 */
#include "testing/support/LogCapture.h"

namespace Quellora::testing {

LogCapture::LogCapture(std::string debugCategories)
    : previousDebugCategories_(platform::OSLog::setDebugCategories(std::move(debugCategories))) {
  previous_ = platform::OSLog::setSink([this](const platform::OSLogRecord& record) {
    // Records may arrive from other threads, so each append takes the lock.
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  });
}

LogCapture::~LogCapture() {
  platform::OSLog::setSink(std::move(previous_));
  platform::OSLog::setDebugCategories(std::move(previousDebugCategories_));
}

std::vector<platform::OSLogRecord> LogCapture::records() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can read it without holding the lock.
  return records_;
}

std::vector<std::string> LogCapture::messages(const std::string& category) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const auto& record : records_) {
    if (record.category == category) found.push_back(record.message);
  }
  return found;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace Quellora::testing
