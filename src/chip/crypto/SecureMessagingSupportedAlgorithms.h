#pragma once

namespace Quellora {

// The cipher family of secure messaging: two-key triple DES with the retail
// MAC, or AES with AES-CMAC.
enum class SecureMessagingSupportedAlgorithms { DES, AES };

}  // namespace Quellora
