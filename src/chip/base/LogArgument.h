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
  LogArgument(const char* text) : text_(text ? text : "") {}
  template <std::integral T>
  LogArgument(T value) : text_(std::to_string(value)) {}

  const std::string& text() const { return text_; }
  bool isPublic() const { return public_; }

  // The same argument, shown in clear.
  LogArgument markedPublic() const {
    LogArgument copy = *this;
    copy.public_ = true;
    return copy;
  }

 private:
  std::string text_;
  bool public_ = false;
};

// Marks an argument public: it is never redacted. Only for values that are not secret.
inline LogArgument publicArgument(const LogArgument& argument) { return argument.markedPublic(); }

}  // namespace Quellora
