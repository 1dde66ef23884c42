#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quellora/Bytes.h"

namespace Quellora::Utf8 {

// Well-formed UTF-8: no truncated or overlong sequences, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view text);

// The bytes as text; none when they are not well-formed UTF-8.
std::optional<std::string> text(const Bytes& bytes);

}  // namespace Quellora::Utf8
