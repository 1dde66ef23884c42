#pragma once

#include <memory>

namespace Quellora {

namespace platform {
class Bundle;
}

// The host's "QuelloraSDK.bundle" folder, opened afresh; null when the host's
// bundle has none.
std::shared_ptr<const platform::Bundle> sdkResourceBundle();

}  // namespace Quellora
