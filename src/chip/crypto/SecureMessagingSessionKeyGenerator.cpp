/*
 * Derives secure-messaging session keys: the shorter deriveKey overloads fill in DESede with 128
 * bits, no nonce and no PACE key reference, and all end in the six-argument form. That form picks
 * SHA-1 or SHA-256 from the cipher name and key length, hashes seed, optional nonce and a
 * four-byte counter through getHash, and cuts the digest into a triple-DES or AES key. Invalid
 * names or lengths throw ZUDIvevaravIrarazError.
 */
#include "chip/crypto/SecureMessagingSessionKeyGenerator.h"

#include <algorithm>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/Hashes.h"
#include "platform/foundation/AsciiCase.h"

namespace Quellora {

namespace {
using SMSMode = SecureMessagingSessionKeyGenerator::SMSMode;

// Every refusal raises InvalidDataPassed with the given text.
[[noreturn]] void refuse(const std::string& text) { throw ZUDIvevaravIrarazError::InvalidDataPassed(text); }

Bytes desedeKey(const Bytes& digest, int64_t keyLength) {
  // 112 and 128 give the same key: both take the first 16 bytes of the digest, so bytes 16-19 of a
  // 20-byte SHA-1 digest are dropped.
  if (keyLength != 112 && keyLength != 128) refuse("Can only use DESede with 128-but key length");
  return *tripleDESKey(Bytes(digest.begin(), digest.begin() + 16));
}

Bytes aesKey(const Bytes& digest, int64_t keyLength) {
  if (keyLength != 128 && keyLength != 192 && keyLength != 256) {
    refuse("Can only use AES with 128-bit, 192-bit key or 256-bit length");
  }
  // Bits to bytes: 192 gives 24, taken from the front of a 32-byte SHA-256 digest.
  auto size = static_cast<size_t>(keyLength / 8);
  // "AES-128" with keyLength 256 picks SHA-1, and 32 bytes exceed its 20-byte digest, so it is
  // refused here.
  if (size > digest.size()) refuse("Key length too long for the digest of this cipher");
  return Bytes(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(size));
}
}  // namespace

Bytes SecureMessagingSessionKeyGenerator::deriveKey(const Bytes& keySeed, SMSMode mode) const {
  return deriveKey(keySeed, "DESede", 128, mode);
}

Bytes SecureMessagingSessionKeyGenerator::deriveKey(const Bytes& keySeed, std::string_view cipherAlgName,
                                                    int64_t keyLength, SMSMode mode) const {
  return deriveKey(keySeed, cipherAlgName, keyLength, std::nullopt, mode);
}

Bytes SecureMessagingSessionKeyGenerator::deriveKey(const Bytes& keySeed, std::string_view cipherAlgName,
                                                    int64_t keyLength, const std::optional<Bytes>& nonce,
                                                    SMSMode mode) const {
  return deriveKey(keySeed, cipherAlgName, keyLength, nonce, mode, NO_PACE_KEY_REFERENCE);
}

Bytes SecureMessagingSessionKeyGenerator::deriveKey(const Bytes& keySeed, std::string_view cipherAlgName,
                                                    int64_t keyLength, const std::optional<Bytes>& nonce,
                                                    SMSMode mode, uint8_t /*paceKeyReference*/) const {
  // The digest is chosen before any length check, so an unknown cipher name fails there first.
  std::string digestName = inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation(cipherAlgName, keyLength);
  std::vector<Bytes> elements{keySeed};
  if (nonce) elements.push_back(*nonce);
  // The counter is 32-bit big-endian: ENC_MODE gives 00 00 00 01, MAC_MODE 00 00 00 02.
  elements.push_back({0x00, 0x00, 0x00, rawValue(mode)});
  Bytes digest = getHash(digestName, elements);
  // Only the exact name "DESede" takes the triple-DES path; any other name is cut as AES by
  // keyLength alone: "AES-256" with 128 hashes with SHA-256 yet yields 16 bytes.
  if (cipherAlgName == "DESede") return desedeKey(digest, keyLength);
  return aesKey(digest, keyLength);
}

std::string SecureMessagingSessionKeyGenerator::inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation(
    std::string_view cipherAlg, int64_t keyLength) const {
  // Names match exactly, with letter case.
  if (cipherAlg == "DESede" || cipherAlg == "AES-128") return "SHA1";
  if (cipherAlg == "AES" && keyLength == 128) return "SHA1";
  if (cipherAlg == "AES-256" || cipherAlg == "AES-192") return "SHA256";
  if (cipherAlg == "AES" && (keyLength == 192 || keyLength == 256)) return "SHA256";
  // refuse never returns, so no value follows it.
  refuse("Unsupported cipher algorithm or key length");
}

Bytes SecureMessagingSessionKeyGenerator::getHash(std::string_view algo,
                                                  const std::vector<Bytes>& dataElements) const {
  // Lowercasing lets the "SHA1" or "SHA256" from the inference match, and calcHash receives the
  // lowercase name.
  std::string name = platform::asciiLowercased(algo);
  if (name != "sha1" && name != "sha256" && name != "sha384" && name != "sha512") {
    throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidHashAlgorithmSpecified);
  }
  Bytes joined;
  // Elements are joined with no lengths or separators between them.
  for (const Bytes& element : dataElements) joined.insert(joined.end(), element.begin(), element.end());
  return calcHash(joined, name);
}

uint8_t rawValue(SecureMessagingSessionKeyGenerator::SMSMode mode) { return static_cast<uint8_t>(mode); }

template <>
std::optional<SMSMode> fromRawValue<SMSMode>(int64_t raw) {
  // Only 1 to 3 map to a mode; 0, 4 or negative values give no mode.
  if (raw < 1 || raw > 3) return std::nullopt;
  return static_cast<SMSMode>(raw);
}

}  // namespace Quellora
