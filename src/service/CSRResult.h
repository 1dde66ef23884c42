#pragma once

#include <string>

#include "service/RSAKey.h"

namespace Quellora {

// A generated request with its key pair.
struct CSRResult {
  std::string csr;  // PEM
  RSAKey privateKey;
  RSAKey publicKey;
};

}  // namespace Quellora
