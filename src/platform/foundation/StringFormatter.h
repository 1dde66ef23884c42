#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quellora/platform/foundation/FormatArgument.h"

namespace Quellora::platform {

struct FormatResult {
  std::string text;
  // Empty when every conversion matched its argument.
  std::string error;
};

// The most a formatted text may hold, in bytes.
inline constexpr size_t maxFormattedBytes = 64 * 1024;

// Formats `format` with typed arguments: %@ and %s take text, %d %i %ld %lld take
// integers, %u %lu %llu integers, %f reals, %% is a percent sign; "n$" picks the
// n-th argument. Flags, width and precision are accepted (each at most 1000).
// Anything else (%n, an unknown conversion, a missing or mistyped argument, a
// text longer than maxFormattedBytes) is a mismatch: the result is the
// unformatted text and the error says why.
// The format is never handed to printf.
FormatResult formatString(std::string_view format, const std::vector<FormatArgument>& arguments);

// formatString, logging a mismatch; returns the text.
std::string formatted(std::string_view format, const std::vector<FormatArgument>& arguments);

// The first `limit` code points of UTF-8 `text`: what a precision keeps of a text argument.
std::string_view leadingCodePoints(std::string_view text, size_t limit);

}  // namespace Quellora::platform
