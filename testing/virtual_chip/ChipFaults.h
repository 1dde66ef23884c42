#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// Misbehaviour of the chip that a test can switch on at any time.
struct ChipFaults {
  struct DroppedAnswer {
    uint16_t fileId = 0;
    size_t offset = 0;  // the first READ BINARY of the file that reaches this offset gets no answer
  };

  // What the chip sends as its PACE public key (mapping key under 82, ephemeral key under 84).
  enum class PaceKey { asComputed, terminalKey, degenerate };  // degenerate: point at infinity, DH value 1

  bool wrongResponseMac = false;    // protected answers carry a wrong DO'8E'
  bool missingStatusObject = false; // protected answers lack DO'99'
  bool endlessChaining = false;     // every answer is 61 10, and so is every GET RESPONSE
  bool noExtendedLengths = false;   // every command in the extended form is refused with 67 00
  std::optional<DroppedAnswer> droppedAnswer;
  std::map<uint8_t, uint16_t> refusedInstructions;  // instruction -> status word
  PaceKey paceMappingKey = PaceKey::asComputed;
  PaceKey paceEphemeralKey = PaceKey::asComputed;
  std::optional<uint8_t> paceTokenTag;  // the chip's (right) token goes under this tag instead of 86
  // Answer data of the PACE step whose object has this tag (80, 82, 84, 86), sent instead, as given.
  std::map<uint8_t, Bytes> paceAnswers;
};

}  // namespace Quellora::testing
