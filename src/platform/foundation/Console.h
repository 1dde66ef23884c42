#pragma once

#include <string_view>

namespace Quellora::platform {

// The kit's console: one whole line to standard output, never interleaved with another.
void print(std::string_view line);

}  // namespace Quellora::platform
