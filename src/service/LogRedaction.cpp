#include "service/LogRedaction.h"

#include "platform/foundation/StringFormatter.h"
#include "platform/log/OSLog.h"

namespace Quellora {

std::string truncatedId(std::string_view value) {
  constexpr size_t kShown = 4;
  // Counted and cut in characters (UTF-8 code points), never inside one.
  const bool isLong = platform::leadingCodePoints(value, 2 * kShown).size() < value.size();
  return std::string(isLong ? platform::leadingCodePoints(value, kShown) : std::string_view()) + "…";
}

std::string presentOrNil(const std::optional<std::string>& value) { return value ? "present" : "nil"; }

void syslog(std::string_view line) {
  static const platform::OSLog log("com.quellora.sdk", "APIManager");
  log.log(platform::OSLogType::defaultType, line);
}

}  // namespace Quellora
