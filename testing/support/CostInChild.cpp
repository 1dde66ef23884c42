/*
 * Runs a callable in a forked child under CPU and address-space limits, and sends its answer and
 * peak resident growth back through a pipe as raw struct bytes. The parent returns nothing if the
 * pipe fails, the transfer is short or the child does not exit cleanly.
 */
#include "testing/support/CostInChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace Quellora::testing {

namespace {

// A figure of /proc/self/status in kB, as bytes.
uint64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Matches only a line that starts with the field name and a colon. stoull skips the spaces
    // after it and stops at the trailing kB unit.
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace

std::optional<ChildCost> costInChild(const std::function<bool()>& work, rlim_t cpuLimit, uint64_t memoryLimit) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit cpu{cpuLimit, cpuLimit + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    // The cap counts from the child's current virtual size, so memoryLimit is headroom above what
    // the forked image already maps.
    const rlim_t addressSpace = statusBytes("VmSize") + memoryLimit;
    const rlimit memory{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &memory);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const uint64_t before = statusBytes("VmRSS");
    ChildCost cost;
    cost.answer = work();
    const uint64_t peak = statusBytes("VmHWM");
    cost.peakGrowth = peak > before ? peak - before : 0;
    const bool sent = write(channel[1], &cost, sizeof cost) == ssize_t(sizeof cost);
    _exit(sent ? 0 : 1);
  }
  // Closing the parent's write end means the read ends short when a child killed by a limit closes
  // its own end.
  close(channel[1]);
  ChildCost cost;
  const bool received = read(channel[0], &cost, sizeof cost) == ssize_t(sizeof cost);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return cost;
}

}  // namespace Quellora::testing
