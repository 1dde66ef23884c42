#pragma once

#include <cstddef>

typedef struct evp_cipher_st EVP_CIPHER;

namespace Quellora {

// The AES cipher for a key of 16, 24 or 32 bytes, ECB or CBC; null for any other length.
const EVP_CIPHER* aesCipher(size_t keySize, bool ecb);

// The OpenSSL name of the AES-CBC cipher under a CMAC of that key length; null for any other length.
const char* cmacCipherName(size_t keySize);

}  // namespace Quellora
