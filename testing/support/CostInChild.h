#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Quellora::testing {

// What `work` cost in a forked child: its answer and how far its peak resident
// size rose.
struct ChildCost {
  bool answer = false;
  uint64_t peakGrowth = 0;  // bytes
};

// `work` in a forked child limited to `cpuLimit` seconds of CPU time and
// `memoryLimit` bytes more address space; absent when the child did not finish.
std::optional<ChildCost> costInChild(const std::function<bool()>& work, rlim_t cpuLimit = 10,
                                     uint64_t memoryLimit = 2ull << 30);

}  // namespace Quellora::testing
