#pragma once

#include "testing/virtual_chip/ByteSource.h"

namespace Quellora::testing {

// Cryptographically random bytes from OpenSSL.
class SystemByteSource : public ByteSource {
 public:
  Bytes take(size_t count) override;
};

}  // namespace Quellora::testing
