#include "sdk/TruncatedId.h"

#include "platform/foundation/StringFormatter.h"

namespace Quellora {

std::string truncatedId(std::string_view value) {
  constexpr size_t kShown = 4;
  // Counted and cut in characters (UTF-8 code points), never inside one.
  const bool isLong = platform::leadingCodePoints(value, 2 * kShown).size() < value.size();
  return std::string(isLong ? platform::leadingCodePoints(value, kShown) : std::string_view()) + "…";
}

}  // namespace Quellora
