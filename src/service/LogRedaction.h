#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/TruncatedId.h"

namespace Quellora {

// "present" or "nil": for values a log must not show at all (e-mail, phone).
std::string presentOrNil(const std::optional<std::string>& value);
// One line to the system log of the service client (subsystem "com.quellora.sdk", category "APIManager").
void syslog(std::string_view line);

}  // namespace Quellora
