#pragma once

#include <string>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ByteSource.h"

namespace Quellora::testing {

// Signs an INTERNAL AUTHENTICATE challenge: RSA keys with ISO/IEC 9796-2 scheme 1
// (SHA-1, trailer BC), EC keys with plain ECDSA (r || s).
struct ActiveAuthenticator {
  static Bytes sign(const Bytes& privateKeyDer, const Bytes& challenge, const std::string& ecDigest,
                    ByteSource& random);
};

}  // namespace Quellora::testing
