#include "service/LogRedaction.h"

#include "platform/log/OSLog.h"

namespace Quellora {

std::string truncatedId(std::string_view value) {
  constexpr size_t kShown = 4;
  return std::string(value.size() > 2 * kShown ? value.substr(0, kShown) : std::string_view()) + "…";
}

std::string presentOrNil(const std::optional<std::string>& value) { return value ? "present" : "nil"; }

void syslog(std::string_view line) {
  static const platform::OSLog log("com.quellora.sdk", "APIManager");
  log.log(platform::OSLogType::defaultType, line);
}

}  // namespace Quellora
