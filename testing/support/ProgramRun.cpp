/*
 * Runs a command through the shell with stderr folded into stdout, collects everything it prints,
 * and turns the wait status from pclose into an exit code.
 */
#include "testing/support/ProgramRun.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>

namespace Quellora::testing {

ProgramRun runProgram(const std::string& command) {
  ProgramRun result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 512> chunk;
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) result.output.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  // A command that popen could not start, or one a signal ended, keeps the status -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace Quellora::testing
