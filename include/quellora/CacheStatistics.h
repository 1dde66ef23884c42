#pragma once

#include <cstdint>

namespace Quellora {

// Entry count and size of the image disk cache.
struct CacheStatistics {
  int64_t diskCount = 0;
  uint64_t diskSize = 0;

  double diskSizeMB() const { return static_cast<double>(diskSize) / 1048576.0; }
};

}  // namespace Quellora
