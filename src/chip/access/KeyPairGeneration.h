#pragma once

#include "chip/crypto/KeyHandle.h"

namespace Quellora {

// A fresh key pair on the domain parameters of `domain` (DH or EC); null when
// OpenSSL cannot make one.
KeyHandle generateKeyPairOnDomain(EVP_PKEY* domain);

}  // namespace Quellora
