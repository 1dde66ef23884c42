#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quellora::platform {

// Header fields in the order they were given or received.
using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the first field named `name` (compared without regard to case).
std::optional<std::string> headerValue(const HTTPHeaders& headers, std::string_view name);

// Replaces every field named `name` with one field holding `value`.
void setHeaderValue(HTTPHeaders& headers, std::string_view name, std::string value);

// A field's value as a log may show it: Content-Type's and Content-Length's as
// they are, any other's as "<redacted>" (it may carry a credential).
std::string loggableHeaderValue(std::string_view name, const std::string& value);

}  // namespace Quellora::platform
