#pragma once

#include <cstddef>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// Where the virtual chip draws its random bytes from (challenges, nonces, keys).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual Bytes take(size_t count) = 0;
};

}  // namespace Quellora::testing
