#pragma once

#include <cstddef>
#include <cstdint>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// `count` bytes from `at` (the caller checks they are there) as one unsigned big-endian number.
inline uint64_t bigEndian(const Bytes& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

}  // namespace Quellora::platform::imaging
