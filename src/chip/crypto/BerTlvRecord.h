#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "chip/crypto/ByteView.h"
#include "quellora/Bytes.h"

namespace Quellora {

// One BER-TLV data object with a definite length, read from the start of some bytes.
struct BerTlvRecord {
  uint32_t tag = 0;           // the tag bytes (1 to 4) as a big-endian number
  size_t tagSize = 0;         // how many bytes the tag takes
  Bytes value;                // the value bytes
  size_t encodedSize = 0;     // tag, length field and value together

  // The record at the start of `bytes`; none when the bytes do not hold a whole
  // record (short input, indefinite or over-long length, tag above 4 bytes).
  // Bytes after the record are not looked at.
  static std::optional<BerTlvRecord> parse(ByteView bytes);
};

}  // namespace Quellora
