#pragma once

#include <optional>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// A chip-authentication key pair of the chip (its public half goes to DG14).
struct ChipAuthKey {
  std::string protocolOid;  // e.g. 0.4.0.127.0.7.2.2.3.2.2 (ECDH, AES-128)
  std::optional<int> keyId;
  Bytes privateKeyDer;      // PKCS#8
};

}  // namespace Quellora::testing
