#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Quellora {

// One argument of a chip log line. Arguments are private (shown redacted)
// unless the call wraps them with publicArgument(). An argument refers to its
// value without copying it and turns it into text only when the line is
// written and the argument shown: it must not outlive the log call.
class LogArgument {
 public:
  LogArgument(std::string_view text) : kind_(Kind::text), text_(text) {}
  LogArgument(const std::string& text) : kind_(Kind::text), text_(text) {}
  LogArgument(const char* text) : kind_(Kind::text), text_(text ? text : "") {}
  template <std::integral T>
  LogArgument(T value) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::signedNumber;
      signed_ = value;
    } else {
      kind_ = Kind::unsignedNumber;
      unsigned_ = value;
    }
  }

  // An argument whose text `describe` makes from `size` bytes at `data`, on demand.
  using Describe = std::string (*)(const void* data, size_t size);
  static LogArgument describing(const void* data, size_t size, Describe describe) {
    LogArgument argument;
    argument.kind_ = Kind::deferred;
    argument.deferred_ = {data, size, describe};
    return argument;
  }
  // An argument whose text `make()` produces on demand; `make` must live for the log call.
  template <class Make>
    requires std::is_invocable_r_v<std::string, const Make&>
  static LogArgument deferred(const Make& make) {
    return describing(&make, 0, [](const void* maker, size_t) { return (*static_cast<const Make*>(maker))(); });
  }

  std::string text() const;
  bool isPublic() const { return public_; }

  // The same argument, shown in clear.
  LogArgument markedPublic() const {
    LogArgument copy = *this;
    copy.public_ = true;
    return copy;
  }

 private:
  enum class Kind { text, signedNumber, unsignedNumber, deferred };
  struct Deferred {
    const void* data;
    size_t size;
    Describe describe;
  };
  LogArgument() = default;

  Kind kind_ = Kind::text;
  bool public_ = false;
  union {
    std::string_view text_ = {};
    int64_t signed_;
    uint64_t unsigned_;
    Deferred deferred_;
  };
};

// Marks an argument public: it is never redacted. Only for values that are not secret.
inline LogArgument publicArgument(const LogArgument& argument) { return argument.markedPublic(); }

}  // namespace Quellora
