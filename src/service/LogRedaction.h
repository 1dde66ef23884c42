#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quellora {

// The first characters of a long id, enough to tell ids apart in a log; "…" alone for a short one.
std::string truncatedId(std::string_view value);
// "present" or "nil": for values a log must not show at all (e-mail, phone).
std::string presentOrNil(const std::optional<std::string>& value);

}  // namespace Quellora
