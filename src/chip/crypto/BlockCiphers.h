#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"

// One-shot AES, triple-DES and DES passes without padding: the message must be
// whole blocks and the result is as long as the message. A failure (bad key,
// IV or message length) writes one error line and returns an empty array.
namespace Quellora {

// DES mode word: 0 is CBC, kCCOptionECBMode is ECB.
constexpr uint32_t kCCOptionECBMode = 2;

// AES-CBC; key of 16, 24 or 32 bytes, the first 16 bytes of iv.
Bytes AESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv);
Bytes AESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv);
// AES-ECB.
Bytes AESECBEncrypt(const Bytes& key, const Bytes& message);

// Triple-DES CBC; a 16-byte key K1 K2 is used as K1 K2 K1, a longer key gives
// its first 24 bytes; the first 8 bytes of iv.
Bytes tripleDESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv);
Bytes tripleDESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv);

// Single DES under the first 8 bytes of key; options 0 is CBC from the first
// 8 bytes of iv, kCCOptionECBMode is ECB (iv unused).
Bytes DESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv, uint32_t options = 0);
Bytes DESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv, uint32_t options);

// The 24-byte triple-DES key of `key`: K1 K2 K1 for 16 bytes, the first 24 of a
// longer one; none for any other length.
std::optional<Bytes> tripleDESKey(const Bytes& key);
// The 8 key bytes at `offset` three times: single DES run as triple DES, which
// OpenSSL's default provider offers (the legacy provider is never loaded).
// Empty when the key has fewer than 8 bytes there.
Bytes singleDESAsTripleDESKey(const Bytes& key, size_t offset = 0);

}  // namespace Quellora
