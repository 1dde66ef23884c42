#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quellora::platform {

// Appends code point `cp` (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

// Length of the well-formed UTF-8 prefix of `text`: no truncated or overlong
// sequences, no surrogates, nothing above U+10FFFF.
size_t validUtf8Prefix(std::string_view text);

}  // namespace Quellora::platform
