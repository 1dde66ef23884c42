#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace Quellora {

// One argument of a chip log line. Arguments are private (shown redacted)
// unless the call wraps them with publicArgument().
class LogArgument {
 public:
  LogArgument(std::string_view text) : text_(text) {}
  LogArgument(const std::string& text) : text_(text) {}
  LogArgument(const char* text) : text_(text) {}
  template <std::integral T>
  LogArgument(T value) : text_(std::to_string(value)) {}

  const std::string& text() const { return text_; }
  bool isPublic() const { return public_; }

  friend LogArgument publicArgument(LogArgument argument) {
    argument.public_ = true;
    return argument;
  }

 private:
  std::string text_;
  bool public_ = false;
};

}  // namespace Quellora
