/*
 * Builds a ClientIdentity from a certificate chain and a private key given as DER or PEM. Both
 * paths keep the certificates as DER, check that the key belongs to the first certificate (the
 * leaf), and store the key re-encoded as unencrypted PKCS#8. Any problem throws an Error prefixed
 * "Invalid client identity". PEM input is read with refusePassphrase and a flag that, when set,
 * makes loading fail as encrypted.
 */
#include "platform/net/ClientIdentity.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/foundation/PemPassphrase.h"
#include "quellora/Error.h"

namespace Quellora::platform {

namespace {
using X509Pointer = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BIOPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

[[noreturn]] void refuse(const std::string& why) { throw Error("Invalid client identity: " + why); }

BIOPointer memoryBIO(std::string_view text) {
  BIOPointer bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
  if (!bio) refuse("out of memory");
  return bio;
}

Bytes derOf(X509* certificate) {
  // A first call with a null output only measures the length; the second call writes into the
  // sized buffer.
  int length = i2d_X509(certificate, nullptr);
  if (length <= 0) refuse("a certificate cannot be encoded");
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  i2d_X509(certificate, &out);
  return der;
}

Bytes pkcs8Of(EVP_PKEY* key) {
  BIOPointer bio(BIO_new(BIO_s_mem()), BIO_free);
  // A null cipher and passphrase write the key as plain PKCS#8 DER.
  if (!bio || i2d_PKCS8PrivateKey_bio(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    refuse("the private key cannot be encoded");
  char* data = nullptr;
  // The bytes belong to the BIO and are copied out before it is freed on return.
  long size = BIO_get_mem_data(bio.get(), &data);
  return Bytes(data, data + size);
}

X509Pointer parseDER(const Bytes& der) {
  const unsigned char* in = der.data();
  X509Pointer certificate(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
  // Requiring `in` to reach the end rejects trailing bytes after the certificate.
  if (!certificate || in != der.data() + der.size()) refuse("a certificate is not DER");
  return certificate;
}

// The key as PKCS#8, once it is known to belong to the chain's leaf.
Bytes matchedKey(const std::vector<Bytes>& chain, EVP_PKEY* key) {
  if (chain.empty()) refuse("no certificate");
  X509Pointer leaf = parseDER(chain.front());
  if (X509_check_private_key(leaf.get(), key) != 1) refuse("the private key does not belong to the certificate");
  return pkcs8Of(key);
}
}  // namespace

ClientIdentity ClientIdentity::fromDER(const std::vector<Bytes>& certificateChain, const Bytes& privateKey) {
  // Parsing here only validates each certificate; the caller's DER is what gets stored.
  for (const Bytes& der : certificateChain) parseDER(der);
  const unsigned char* in = privateKey.data();
  KeyPointer key(d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(privateKey.size())), EVP_PKEY_free);
  if (!key) refuse("the private key is not DER");
  return ClientIdentity(certificateChain, matchedKey(certificateChain, key.get()));
}

ClientIdentity ClientIdentity::fromPEM(std::string_view certificateChainPEM, std::string_view privateKeyPEM) {
  std::vector<Bytes> chain;
  bool encrypted = false;
  BIOPointer certificates = memoryBIO(certificateChainPEM);
  // Reading stops when PEM_read_bio_X509 returns null, both at the end of the text and at a block
  // it cannot read. An empty chain is refused later, in matchedKey.
  while (X509* next = PEM_read_bio_X509(certificates.get(), nullptr, refusePassphrase, &encrypted)) {
    X509Pointer owned(next, X509_free);
    chain.push_back(derOf(next));
  }
  ERR_clear_error();  // the end of the text leaves a "no start line" entry
  if (encrypted) refuse("a certificate is encrypted (the kit asks for no pass phrase)");
  BIOPointer keyText = memoryBIO(privateKeyPEM);
  KeyPointer key(PEM_read_bio_PrivateKey(keyText.get(), nullptr, refusePassphrase, &encrypted), EVP_PKEY_free);
  // Clears whatever the key read left in OpenSSL's error queue; the checks below decide the
  // outcome.
  ERR_clear_error();
  if (encrypted) refuse("the private key is encrypted (the kit asks for no pass phrase)");
  if (!key) refuse("the private key is not PEM");
  Bytes pkcs8 = matchedKey(chain, key.get());
  return ClientIdentity(std::move(chain), std::move(pkcs8));
}

}  // namespace Quellora::platform
