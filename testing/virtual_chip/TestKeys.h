#pragma once

#include <string>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// Fresh key pairs for test passports, as DER: PKCS#8 private key and SubjectPublicKeyInfo.
struct TestKeys {
  struct Pair {
    Bytes privateKey;
    Bytes publicKeyInfo;
  };

  static Pair ec(const std::string& curveName);  // e.g. "prime256v1", "brainpoolP256r1"
  static Pair rsa(int bits);
  // A key in one of the RFC 5114 groups: 0 (1024/160), 1 (2048/224), 2 (2048/256).
  static Pair dh(int parameterId);
  // The key of a standardized PACE domain parameter id (DH 0-2, curves 8-18).
  static Pair forParameterId(int parameterId);
};

}  // namespace Quellora::testing
