#pragma once

#include "quellora/Bytes.h"

namespace Quellora {

// Operations built on OpenSSL for chip access and document checks.
class OpenSSLUtils {
 public:
  // The full 16-byte AES-CMAC (NIST SP 800-38B); the key's length picks AES-128,
  // -192 or -256. Any other key length, or an OpenSSL failure, gives an empty array.
  static Bytes generateAESCMAC(const Bytes& key, const Bytes& message);
};

}  // namespace Quellora
