/*
 * Records each settings URL opened, in order, and logs it; opened() returns a copy and reset()
 * clears the record.
 */
#include "platform/device/SettingsOpener.h"

#include "platform/log/OSLog.h"

namespace Quellora::platform {

SettingsOpener& SettingsOpener::shared() {
  // One instance per process, created on first use.
  static SettingsOpener opener;
  return opener;
}

bool SettingsOpener::open(const std::string& url) {
  // Empty URLs are neither logged nor recorded.
  if (url.empty()) return false;
  static const OSLog log("com.quellora.platform", "device");
  log.log(OSLogType::info, "open " + url);
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  return true;
}

std::vector<std::string> SettingsOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void SettingsOpener::reset() {
  std::lock_guard lock(mutex_);
  opened_.clear();
}

}  // namespace Quellora::platform
