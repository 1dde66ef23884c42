#pragma once

namespace Quellora::platform {

// The kinds of keychain items. An identity is not stored: it is a certificate
// found together with the private key whose public-key hash matches.
enum class KeychainItemClass { genericPassword = 0, key = 1, certificate = 2, identity = 3 };

}  // namespace Quellora::platform
