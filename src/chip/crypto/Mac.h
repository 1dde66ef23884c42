#pragma once

#include "chip/crypto/SecureMessagingSupportedAlgorithms.h"
#include "quellora/Bytes.h"

// Checksums of secure messaging and access control. Neither pads nor shortens:
// callers pad DES messages (ISO/IEC 9797-1 method 2) and keep the bytes they need.
namespace Quellora {

// desMAC for DES, aesMAC for AES.
Bytes mac(SecureMessagingSupportedAlgorithms algoName, const Bytes& key, const Bytes& msg);

// ISO/IEC 9797-1 MAC algorithm 3 with DES (retail MAC): K1 = key bytes 0-7,
// K2 = bytes 8-15; 8 bytes. Only whole 8-byte blocks of msg count. A key
// shorter than 16 bytes gives an empty array.
Bytes desMAC(const Bytes& key, const Bytes& msg);

// The 16-byte AES-CMAC; empty for a key that is not 16, 24 or 32 bytes.
Bytes aesMAC(const Bytes& key, const Bytes& msg);

}  // namespace Quellora
