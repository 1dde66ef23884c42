/*
 * Lets KeyHandle release its EVP_PKEY with EVP_PKEY_free.
 */
#include "chip/crypto/KeyHandle.h"

#include <openssl/evp.h>

namespace Quellora {

void KeyHandleFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

}  // namespace Quellora
