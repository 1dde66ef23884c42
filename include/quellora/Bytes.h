#pragma once

#include <cstdint>
#include <vector>

namespace Quellora {

// Raw bytes: the kit's form of byte arrays and data blobs.
using Bytes = std::vector<uint8_t>;

}  // namespace Quellora
