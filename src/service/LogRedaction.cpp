/*
 * Helpers for the service client's logs: one hides a value's content, and one writes to a fixed
 * system-log channel.
 */
#include "service/LogRedaction.h"

#include "platform/log/OSLog.h"

namespace Quellora {

// Only presence is shown, so even an empty string reads "present". The content never reaches the
// output.
std::string presentOrNil(const std::optional<std::string>& value) { return value ? "present" : "nil"; }

void syslog(std::string_view line) {
  // Created once, on first call, and shared by every later line.
  static const platform::OSLog log("com.quellora.sdk", "APIManager");
  // Every line goes out at the default level; this helper has no other log type.
  log.log(platform::OSLogType::defaultType, line);
}

}  // namespace Quellora
