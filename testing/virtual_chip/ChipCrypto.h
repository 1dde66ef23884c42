#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/CipherFamily.h"

namespace Quellora::testing {

// The symmetric primitives of the chip side, over OpenSSL's EVP layer.
// Ciphers neither add nor remove padding.
struct ChipCrypto {
  static Bytes digest(std::string_view name, const Bytes& data);  // "SHA1", "SHA256", ...
  static Bytes sha1(const Bytes& data) { return digest("SHA1", data); }
  static Bytes sha256(const Bytes& data) { return digest("SHA256", data); }

  // ISO/IEC 9797-1 padding method 2 (always adds at least the 80 byte).
  static Bytes pad(const Bytes& data, size_t blockSize);
  // Removes method-2 padding; none when the data is not so padded.
  static std::optional<Bytes> unpad(const Bytes& data);

  // Two- or three-key 3DES (16 or 24 byte key), CBC.
  static Bytes tripleDes(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt);
  static Bytes aesCbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt);
  static Bytes aesEncryptBlock(const Bytes& key, const Bytes& block);

  // ISO/IEC 9797-1 MAC algorithm 3 with DES over already padded data (8 bytes).
  static Bytes retailMac(const Bytes& key, const Bytes& paddedData);
  // NIST SP 800-38B CMAC with AES-128/192/256 chosen by the key length (16 bytes).
  static Bytes aesCmac(const Bytes& key, const Bytes& data);

  // Key derivation of eMRTD access control: hash(seed || 00 00 00 counter).
  // 3DES: SHA-1, 24 bytes K1 K2 K1; AES-128: SHA-1; AES-192/256: SHA-256.
  static Bytes deriveKey(const Bytes& seed, uint32_t counter, CipherFamily family, int keyBits);

  // Session MAC over data padded to the family's block (first 8 bytes kept).
  static Bytes sessionMac(CipherFamily family, const Bytes& key, const Bytes& data);
  static size_t blockSize(CipherFamily family) { return family == CipherFamily::aes ? 16 : 8; }

  static Bytes xorBytes(const Bytes& a, const Bytes& b);
};

}  // namespace Quellora::testing
