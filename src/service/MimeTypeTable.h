#pragma once

#include <string_view>

namespace Quellora {

// The standard table of media types: lines of a type and its file extensions,
// separated by single spaces.
std::string_view mimeTypeTable();

}  // namespace Quellora
