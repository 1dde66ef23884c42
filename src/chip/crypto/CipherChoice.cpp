/*
 * Picks the OpenSSL AES cipher, or the cipher name a CMAC needs, from the key's byte length, so
 * 16, 24 and 32 select AES-128, -192 and -256.
 */
#include "chip/crypto/CipherChoice.h"

#include <openssl/evp.h>

namespace Quellora {

const EVP_CIPHER* aesCipher(size_t keySize, bool ecb) {
  switch (keySize) {
    case 16: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case 24: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case 32: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: return nullptr;
  }
}

const char* cmacCipherName(size_t keySize) {
  switch (keySize) {
    case 16: return "AES-128-CBC";
    case 24: return "AES-192-CBC";
    case 32: return "AES-256-CBC";
    default: return nullptr;
  }
}

}  // namespace Quellora
