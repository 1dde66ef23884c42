/*
 * Seals and opens item data with AES-256-GCM through OpenSSL, using two keys derived from the
 * device key by HMAC-SHA256 over fixed purpose strings: one encrypts, one makes fingerprints. A
 * sealed value is a version byte, a random 12-byte nonce, a ciphertext as long as the plaintext
 * and a 16-byte tag. The caller's associated data is authenticated but not stored, so open must be
 * given the same bytes that seal was. Both derived keys are wiped when the sealer is destroyed.
 */
#include "platform/keychain/KeychainSealer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <string_view>

#include "quellora/Error.h"

namespace Quellora::platform {

namespace {
constexpr uint8_t formatVersion = 1;
constexpr size_t nonceSize = 12;
constexpr size_t tagSize = 16;
constexpr size_t headerSize = 1 + nonceSize;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Bytes hmacSha256(const Bytes& key, const uint8_t* data, size_t size) {
  // Sized for any digest, then cut to the length HMAC reports, 32 for SHA-256.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, out.data(), &length) == nullptr) {
    throw Error("keychain: HMAC failed");
  }
  out.resize(length);
  return out;
}

Bytes deriveKey(const Bytes& deviceKey, std::string_view purpose) {
  // Different purpose strings give unrelated keys from one device key.
  return hmacSha256(deviceKey, reinterpret_cast<const uint8_t*>(purpose.data()), purpose.size());
}

CipherContext newContext() {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) throw Error("keychain: cannot allocate a cipher context");
  return context;
}

int asInt(size_t size) {
  // OpenSSL takes int lengths; larger sizes throw instead of wrapping.
  if (size > static_cast<size_t>(INT32_MAX)) throw Error("keychain: item too large");
  return static_cast<int>(size);
}
}  // namespace

KeychainSealer::KeychainSealer(const Bytes& deviceKey) {
  if (deviceKey.size() != keySize) throw Error("keychain: the device key must be 32 bytes");
  sealKey_ = deriveKey(deviceKey, "quellora keychain seal v1");
  fingerprintKey_ = deriveKey(deviceKey, "quellora keychain fingerprint v1");
}

KeychainSealer::~KeychainSealer() {
  OPENSSL_cleanse(sealKey_.data(), sealKey_.size());
  OPENSSL_cleanse(fingerprintKey_.data(), fingerprintKey_.size());
}

Bytes KeychainSealer::randomKey() {
  Bytes key(keySize);
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw Error("keychain: no random bytes");
  return key;
}

Bytes KeychainSealer::seal(const Bytes& plain, const Bytes& associatedData) const {
  // For 10 plaintext bytes: 1 + 12 + 10 + 16 = 39 bytes.
  Bytes out(headerSize + plain.size() + tagSize);
  out[0] = formatVersion;
  uint8_t* nonce = out.data() + 1;
  // A fresh random nonce for every seal; GCM must not reuse a nonce under one key.
  if (RAND_bytes(nonce, nonceSize) != 1) throw Error("keychain: no random bytes");
  CipherContext context = newContext();
  EVP_CIPHER_CTX* c = context.get();
  uint8_t* cipher = out.data() + headerSize;
  uint8_t* tag = cipher + plain.size();
  int length = 0;
  // The associated data goes in as an update with no output buffer, before the plaintext; GCM's
  // Final writes no bytes, and GET_TAG then fills the last 16 bytes.
  const bool ok = EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, sealKey_.data(), nonce) == 1 &&
                  EVP_EncryptUpdate(c, nullptr, &length, associatedData.data(), asInt(associatedData.size())) == 1 &&
                  EVP_EncryptUpdate(c, cipher, &length, plain.data(), asInt(plain.size())) == 1 &&
                  EVP_EncryptFinal_ex(c, tag, &length) == 1 &&
                  EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, tagSize, tag) == 1;
  if (!ok) throw Error("keychain: sealing failed");
  return out;
}

std::optional<Bytes> KeychainSealer::open(const Bytes& sealed, const Bytes& associatedData) const {
  // Anything shorter than 29 bytes or with another version byte cannot be a sealed value.
  if (sealed.size() < headerSize + tagSize || sealed[0] != formatVersion) return std::nullopt;
  const size_t cipherSize = sealed.size() - headerSize - tagSize;
  Bytes tag(sealed.end() - tagSize, sealed.end());
  Bytes plain(cipherSize);
  CipherContext context = newContext();
  EVP_CIPHER_CTX* c = context.get();
  const uint8_t* cipher = sealed.data() + headerSize;
  int length = 0;
  // The expected tag is set before Final, where GCM checks it; a wrong key, nonce, associated data
  // or any altered byte fails there.
  const bool ok = EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, sealKey_.data(), sealed.data() + 1) == 1 &&
                  EVP_DecryptUpdate(c, nullptr, &length, associatedData.data(), asInt(associatedData.size())) == 1 &&
                  EVP_DecryptUpdate(c, plain.data(), &length, cipher, asInt(cipherSize)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(c, plain.data() + cipherSize, &length) == 1;
  if (!ok) {
    // The decrypted bytes are wiped when the tag does not verify.
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

Bytes KeychainSealer::fingerprint(const Bytes& data) const {
  // Equal data gives equal 32 bytes under one device key, which lets a unique index catch
  // duplicate certificates without storing a plain hash of their DER.
  return hmacSha256(fingerprintKey_, data.data(), data.size());
}

}  // namespace Quellora::platform
