#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quellora/Bytes.h"
#include "quellora/RawValue.h"

namespace Quellora {

// The ICAO 9303 key derivation: digest of key seed, optional nonce and a
// 32-bit big-endian counter, cut into a triple-DES or AES key. Failures raise
// ZUDIvevaravIrarazError.
class SecureMessagingSessionKeyGenerator {
 public:
  static constexpr uint8_t NO_PACE_KEY_REFERENCE = 0x00;

  // The counter: which key is made.
  enum class SMSMode : uint8_t { ENC_MODE = 1, MAC_MODE = 2, PACE_MODE = 3 };

  // The 24-byte BAC key: "DESede", 128 bits.
  Bytes deriveKey(const Bytes& keySeed, SMSMode mode) const;
  Bytes deriveKey(const Bytes& keySeed, std::string_view cipherAlgName, int64_t keyLength, SMSMode mode) const;
  Bytes deriveKey(const Bytes& keySeed, std::string_view cipherAlgName, int64_t keyLength,
                  const std::optional<Bytes>& nonce, SMSMode mode) const;
  // keyLength in bits; "DESede" (112 or 128) gives Ka Kb Ka, AES names 16, 24
  // or 32 bytes. The PACE key reference takes no part in the key.
  Bytes deriveKey(const Bytes& keySeed, std::string_view cipherAlgName, int64_t keyLength,
                  const std::optional<Bytes>& nonce, SMSMode mode, uint8_t paceKeyReference) const;

  // "SHA1" or "SHA256" for the cipher name (exact) and key length.
  std::string inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation(std::string_view cipherAlg,
                                                                      int64_t keyLength) const;
  // The digest of the elements joined in order; "sha1", "sha256", "sha384" or
  // "sha512" in any letter case.
  Bytes getHash(std::string_view algo, const std::vector<Bytes>& dataElements) const;
};

uint8_t rawValue(SecureMessagingSessionKeyGenerator::SMSMode mode);
template <>
std::optional<SecureMessagingSessionKeyGenerator::SMSMode> fromRawValue<SecureMessagingSessionKeyGenerator::SMSMode>(
    int64_t raw);

}  // namespace Quellora
