#pragma once

#include <cstdint>
#include <span>

namespace Quellora {

// A read-only view of bytes: a whole Bytes array or a slice of one.
using ByteView = std::span<const uint8_t>;

}  // namespace Quellora
