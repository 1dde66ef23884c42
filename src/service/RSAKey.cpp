/*
 * Wraps an OpenSSL EVP_PKEY in an Impl that owns and frees it and that every RSAKey copy shares
 * without changing it. Keys come from generation, from PKCS#1 DER, or from publicKey(), which
 * round-trips the key through SubjectPublicKeyInfo DER to get a separate public-only key. Export
 * and signing branch on the recorded KeyClass. generate() throws on failure; the other calls
 * return an absent optional.
 */
#include "service/RSAKey.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <utility>

#include "platform/Task.h"
#include "quellora/Error.h"

namespace Quellora {

// Copying is deleted so that only the last shared_ptr owner runs EVP_PKEY_free, and it runs once.
struct RSAKey::Impl {
  Impl(EVP_PKEY* owned, KeyClass kind) : key(owned), keyClass(kind) {}
  ~Impl() { EVP_PKEY_free(key); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  EVP_PKEY* key;
  KeyClass keyClass;
};

namespace {
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Reads the oldest queued OpenSSL error into the buffer, then empties the queue so later calls
// start clean; with nothing queued, the text stays "unknown error".
std::string lastOpenSSLError() {
  char text[256] = "unknown error";
  if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

// Runs an i2d_* writer into bytes.
template <class Writer>
std::optional<Bytes> writeDER(Writer writer, const EVP_PKEY* key) {
  // The first call, with nullptr, only measures the length; the second call writes and advances
  // cursor, and any different count is treated as failure.
  const int length = writer(key, nullptr);
  if (length <= 0) return std::nullopt;
  Bytes out(static_cast<size_t>(length));
  unsigned char* cursor = out.data();
  if (writer(key, &cursor) != length) return std::nullopt;
  return out;
}
}  // namespace

RSAKey::RSAKey(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

RSAKey RSAKey::generate(int bits) {
  using Context = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
  const Context context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (context && EVP_PKEY_keygen_init(context.get()) == 1 &&
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) == 1) {
    // The prime search asks between candidates whether to go on: a cancelled task
    // (the exit, for one) stops it there instead of holding OpenSSL.
    EVP_PKEY_CTX_set_cb(context.get(), [](EVP_PKEY_CTX*) { return platform::Task::currentIsCancelled() ? 0 : 1; });
    EVP_PKEY_keygen(context.get(), &key);
  }
  if (!key) {
    // The reason is taken before the queue is cleared, and a cancelled task is reported as
    // "cancelled" whatever OpenSSL queued.
    const std::string reason = platform::Task::currentIsCancelled() ? "cancelled" : lastOpenSSLError();
    ERR_clear_error();
    throw Error("RSA key generation failed: " + reason);
  }
  return RSAKey(std::make_shared<const Impl>(key, KeyClass::privateKey));
}

std::optional<RSAKey> RSAKey::fromExternalRepresentation(const Bytes& der, KeyClass keyClass) {
  const unsigned char* cursor = der.data();
  const auto length = static_cast<long>(der.size());
  EVP_PKEY* key = keyClass == KeyClass::privateKey ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, length)
                                                   : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, length);
  if (!key) {
    ERR_clear_error();
    return std::nullopt;
  }
  // Impl takes ownership before the trailing-bytes check, so the key is still freed when that
  // check returns nullopt.
  auto impl = std::make_shared<const Impl>(key, keyClass);
  if (cursor != der.data() + der.size()) return std::nullopt;  // trailing bytes
  return RSAKey(std::move(impl));
}

RSAKey::KeyClass RSAKey::keyClass() const { return impl_->keyClass; }

std::optional<RSAKey> RSAKey::publicKey() const {
  // Writing SubjectPublicKeyInfo and reading it back gives a new EVP_PKEY without private parts,
  // whether this key is private or public.
  const auto spki = writeDER(i2d_PUBKEY, impl_->key);
  if (!spki) return std::nullopt;
  const unsigned char* cursor = spki->data();
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki->size()));
  if (!key) return std::nullopt;
  return RSAKey(std::make_shared<const Impl>(key, KeyClass::publicKey));
}

std::optional<Bytes> RSAKey::externalRepresentation() const {
  // The recorded KeyClass picks the writer, so a key made by publicKey() exports as RSAPublicKey.
  return impl_->keyClass == KeyClass::privateKey ? writeDER(i2d_PrivateKey, impl_->key)
                                                 : writeDER(i2d_PublicKey, impl_->key);
}

std::optional<Bytes> RSAKey::createSignature(const Bytes& message) const {
  if (impl_->keyClass != KeyClass::privateKey) return std::nullopt;
  MdContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, impl_->key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  Bytes signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  // The second call sets length to the bytes actually written, which can be fewer than the first
  // estimate, so the buffer is shrunk to match.
  signature.resize(length);
  return signature;
}

}  // namespace Quellora
