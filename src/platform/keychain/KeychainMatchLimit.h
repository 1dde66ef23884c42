#pragma once

namespace Quellora::platform {

// How many items a search returns: the first match, or every match.
enum class KeychainMatchLimit { one, all };

}  // namespace Quellora::platform
