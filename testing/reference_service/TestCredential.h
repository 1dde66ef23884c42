#pragma once

#include <string>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// A certificate chain with the leaf's private key.
struct TestCredential {
  std::vector<Bytes> chain;  // DER, leaf first
  Bytes privateKey;          // PKCS#8 DER

  const Bytes& leaf() const { return chain.front(); }
  std::string chainPEM() const;
  std::string privateKeyPEM() const;

  static std::string certificatePEM(const Bytes& der);
};

}  // namespace Quellora::testing
