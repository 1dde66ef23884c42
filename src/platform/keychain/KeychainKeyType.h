#pragma once

namespace Quellora::platform {

// Algorithm of a key item.
enum class KeychainKeyType { rsa = 0, ecSecPrimeRandom = 1 };

}  // namespace Quellora::platform
