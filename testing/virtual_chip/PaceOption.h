#pragma once

#include <string>

namespace Quellora::testing {

// One PACE suite the chip offers: protocol identifier and standardized domain parameter id.
struct PaceOption {
  std::string oid;  // e.g. 0.4.0.127.0.7.2.2.4.2.2 (ECDH generic mapping, AES-128)
  int parameterId = 12;
};

}  // namespace Quellora::testing
