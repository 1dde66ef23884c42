/*
 * Makes a fresh key pair on the domain parameters of an existing OpenSSL key, returning null for a
 * null domain or any OpenSSL failure.
 */
#include "chip/access/KeyPairGeneration.h"

#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

KeyHandle generateKeyPairOnDomain(EVP_PKEY* domain) {
  if (domain == nullptr) return nullptr;
  openssl::KeyContext context(EVP_PKEY_CTX_new(domain, nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &key) != 1) {
    return nullptr;
  }
  return KeyHandle(key);
}

}  // namespace Quellora
