#pragma once

namespace Quellora::testing {

// Cipher of a secure-messaging session: 3DES with retail MAC, or AES with CMAC.
enum class CipherFamily { tripleDes, aes };

}  // namespace Quellora::testing
