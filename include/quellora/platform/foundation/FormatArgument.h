#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace Quellora::platform {

// One argument of a format: an integer, an unsigned integer, a real number or text.
struct FormatArgument {
  using Value = std::variant<int64_t, uint64_t, double, std::string>;

  FormatArgument(int v) : value(int64_t{v}) {}
  FormatArgument(long v) : value(int64_t{v}) {}
  FormatArgument(long long v) : value(int64_t{v}) {}
  FormatArgument(unsigned v) : value(uint64_t{v}) {}
  FormatArgument(unsigned long v) : value(uint64_t{v}) {}
  FormatArgument(unsigned long long v) : value(uint64_t{v}) {}
  FormatArgument(double v) : value(v) {}
  FormatArgument(std::string v) : value(std::move(v)) {}
  FormatArgument(const char* v) : value(std::string(v)) {}

  bool operator==(const FormatArgument&) const = default;

  Value value;
};

}  // namespace Quellora::platform
