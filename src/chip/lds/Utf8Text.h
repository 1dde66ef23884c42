#pragma once

#include <optional>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora {

// The bytes as text; none when they are not well-formed UTF-8.
std::optional<std::string> utf8Text(const Bytes& bytes);

}  // namespace Quellora
