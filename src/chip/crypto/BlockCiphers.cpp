/*
 * Runs single AES, triple-DES and DES passes through OpenSSL's EVP interface. Each public function
 * calls a mode helper that checks key and IV sizes, picks the cipher and hands a Pass to run().
 * run returns either the output or a negative status, and finish turns a status into one logged
 * error line and an empty result. Padding is switched off in run, so messages must already be
 * whole blocks.
 */
#include "chip/crypto/BlockCiphers.h"

#include <openssl/evp.h>

#include <optional>
#include <string_view>
#include <variant>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/CipherChoice.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// Failure statuses written in the error lines.
constexpr int kKeySizeError = -1;
constexpr int kAlignmentError = -2;
constexpr int kIvSizeError = -3;
constexpr int kOptionsError = -4;
constexpr int kCipherError = -5;

constexpr size_t kAesBlock = 16;
constexpr size_t kDesBlock = 8;

// Holds the key by value, so a tripled or expanded key built by a helper stays alive for the whole
// pass.
struct Pass {
  const EVP_CIPHER* cipher;
  bool encrypt;
  Bytes key;               // exactly the cipher's key length
  const uint8_t* iv;       // a whole block, or nullptr in ECB mode
};

// Runs one pass; the status on failure.
std::variant<Bytes, int> run(const Pass& pass, const Bytes& message) {
  // The block size comes from the cipher, 16 for AES and 8 for DES, so one alignment check serves
  // every mode; 20 bytes under AES give -2.
  auto block = static_cast<size_t>(EVP_CIPHER_get_block_size(pass.cipher));
  if (message.size() % block != 0) return kAlignmentError;
  openssl::CipherContext context(EVP_CIPHER_CTX_new());
  // Padding is turned off after init; otherwise EVP would add or strip PKCS#7 padding and the
  // output length would differ from the message.
  if (!context ||
      EVP_CipherInit_ex(context.get(), pass.cipher, nullptr, pass.key.data(), pass.iv, pass.encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    return kCipherError;
  }
  // One extra block of room for what EVP may write; with padding off and aligned input, moved +
  // last equals the message size.
  Bytes output(message.size() + block);
  int moved = 0;
  int last = 0;
  if (EVP_CipherUpdate(context.get(), output.data(), &moved, message.data(), static_cast<int>(message.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), output.data() + moved, &last) != 1) {
    return kCipherError;
  }
  output.resize(static_cast<size_t>(moved + last));
  return output;
}

// Logs the status through the format, such as "AES Decrypt Error: -3" for a short IV, and returns
// empty bytes, which callers see as failure.
Bytes finish(std::variant<Bytes, int> outcome, std::string_view errorFormat) {
  if (auto* status = std::get_if<int>(&outcome)) {
    ChipLogger::passportReader().error(errorFormat, {*status});
    return {};
  }
  return std::get<Bytes>(std::move(outcome));
}

std::variant<Bytes, int> aes(const Bytes& key, const Bytes& message, const Bytes* iv, bool encrypt) {
  // A null iv selects ECB; a null cipher for the key length and mode is reported as -1.
  const EVP_CIPHER* cipher = aesCipher(key.size(), iv == nullptr);
  if (cipher == nullptr) return kKeySizeError;
  if (iv != nullptr && iv->size() < kAesBlock) return kIvSizeError;
  return run({cipher, encrypt, key, iv ? iv->data() : nullptr}, message);
}

std::variant<Bytes, int> tripleDES(const Bytes& key, const Bytes& message, const Bytes& iv, bool encrypt) {
  // Keys of 16 bytes or of at least 24 bytes are accepted; any other length gives -1.
  auto fullKey = tripleDESKey(key);
  if (!fullKey) return kKeySizeError;
  if (iv.size() < kDesBlock) return kIvSizeError;
  return run({EVP_des_ede3_cbc(), encrypt, *fullKey, iv.data()}, message);
}

// Single DES runs as triple DES with three equal keys (E_K D_K E_K is E_K), so
// the host process's OpenSSL setup stays untouched.
std::variant<Bytes, int> des(const Bytes& key, const Bytes& message, const Bytes& iv, uint32_t options, bool encrypt) {
  // Only the first 8 key bytes are used; ECB never reads iv, and any option other than 0 or ECB
  // gives -4.
  if (key.size() < 8) return kKeySizeError;
  const Bytes tripled = singleDESAsTripleDESKey(key);
  if (options == kCCOptionECBMode) return run({EVP_des_ede3_ecb(), encrypt, tripled, nullptr}, message);
  if (options != 0) return kOptionsError;
  if (iv.size() < kDesBlock) return kIvSizeError;
  return run({EVP_des_ede3_cbc(), encrypt, tripled, iv.data()}, message);
}
}  // namespace

std::optional<Bytes> tripleDESKey(const Bytes& key) {
  // A 16-byte key 00..0F becomes 00..0F 00..07, so the third DES key equals the first.
  if (key.size() == 16) {
    Bytes full;
    full.reserve(24);
    full = key;
    full.insert(full.end(), key.begin(), key.begin() + 8);
    return full;
  }
  // Bytes past the 24th are dropped.
  if (key.size() >= 24) return Bytes(key.begin(), key.begin() + 24);
  return std::nullopt;
}

Bytes singleDESAsTripleDESKey(const Bytes& key, size_t offset) {
  Bytes tripled;
  // Checks offset first so that key.size() - offset cannot wrap; size 10 with offset 4 leaves 6
  // bytes and gives empty.
  if (offset > key.size() || key.size() - offset < 8) return tripled;
  tripled.reserve(24);
  for (int i = 0; i < 3; ++i) tripled.insert(tripled.end(), key.begin() + offset, key.begin() + offset + 8);
  return tripled;
}

// Passing iv by address selects CBC; only AESECBEncrypt passes null.
Bytes AESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv) {
  return finish(aes(key, message, &iv, true), "AES Encrypt Error: %d");
}

Bytes AESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv) {
  return finish(aes(key, message, &iv, false), "AES Decrypt Error: %d");
}

Bytes AESECBEncrypt(const Bytes& key, const Bytes& message) {
  return finish(aes(key, message, nullptr, true), "AESECBEncrypt Error: %d");
}

// The DES and triple-DES wrappers share the format "Error: %d", so their log lines differ only by
// status.
Bytes tripleDESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv) {
  return finish(tripleDES(key, message, iv, true), "Error: %d");
}

Bytes tripleDESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv) {
  return finish(tripleDES(key, message, iv, false), "Error: %d");
}

Bytes DESEncrypt(const Bytes& key, const Bytes& message, const Bytes& iv, uint32_t options) {
  return finish(des(key, message, iv, options, true), "Error: %d");
}

Bytes DESDecrypt(const Bytes& key, const Bytes& message, const Bytes& iv, uint32_t options) {
  return finish(des(key, message, iv, options, false), "Error: %d");
}

}  // namespace Quellora
