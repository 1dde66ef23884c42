#pragma once

#include <string_view>

namespace Quellora::Utf8 {

// Well-formed UTF-8: no truncated or overlong sequences, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view text);

}  // namespace Quellora::Utf8
