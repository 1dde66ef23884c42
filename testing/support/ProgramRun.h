#pragma once

#include <string>

namespace Quellora::testing {

// What a program run through the shell printed (stdout and stderr) and its exit status;
// -1 when it did not exit on its own (a signal ended it).
struct ProgramRun {
  int status = -1;
  std::string output;
};

ProgramRun runProgram(const std::string& command);

}  // namespace Quellora::testing
