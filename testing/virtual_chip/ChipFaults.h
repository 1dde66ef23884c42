#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace Quellora::testing {

// Misbehaviour of the chip that a test can switch on at any time.
struct ChipFaults {
  struct DroppedAnswer {
    uint16_t fileId = 0;
    size_t offset = 0;  // the first READ BINARY of the file that reaches this offset gets no answer
  };

  bool wrongResponseMac = false;    // protected answers carry a wrong DO'8E'
  bool missingStatusObject = false; // protected answers lack DO'99'
  bool endlessChaining = false;     // every answer is 61 10, and so is every GET RESPONSE
  std::optional<DroppedAnswer> droppedAnswer;
  std::map<uint8_t, uint16_t> refusedInstructions;  // instruction -> status word
};

}  // namespace Quellora::testing
