#pragma once

#include <string>
#include <string_view>

namespace Quellora {

// The first characters of a long id, enough to tell ids apart in a log; "…" alone for a short one.
std::string truncatedId(std::string_view value);

}  // namespace Quellora
