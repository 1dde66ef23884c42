#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Quellora::platform {

// The text of a caught error: its what(), or `unknown` when there is none or it
// is not a std::exception.
std::string errorDescription(const std::exception_ptr& error, std::string_view unknown = "an error of unknown type");

}  // namespace Quellora::platform
