#pragma once

namespace Quellora::platform {

// Role of a key item.
enum class KeychainKeyClass { publicKey = 0, privateKey = 1, symmetric = 2 };

}  // namespace Quellora::platform
