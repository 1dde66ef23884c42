#pragma once

#include <cstdint>
#include <string>

#include "ReaderSession.h"
#include "testing/virtual_chip/PaceOption.h"

namespace Quellora::testing {

// The terminal side of PACE with the generic mapping, written straight on OpenSSL's
// point and number arithmetic, so that it shares no key-agreement code with the chip.
struct PaceTerminal {
  struct Outcome {
    bool established = false;
    uint16_t failingStatus = 0;  // status of the command the chip refused
  };
  static Outcome run(ReaderSession& reader, const PaceOption& option, const std::string& password);
};

}  // namespace Quellora::testing
