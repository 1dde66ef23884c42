#pragma once

#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// An ISO 7816-4 command, short or extended form.
struct CommandApdu {
  uint8_t cla = 0;
  uint8_t ins = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  Bytes data;
  std::optional<size_t> ne;  // expected answer length: 256 for short 00, 65536 for extended 00 00
  bool extended = false;

  // None when the bytes are not one of the seven well-formed cases.
  static std::optional<CommandApdu> parse(const Bytes& bytes);
  Bytes encode() const;
  bool chained() const { return (cla & 0x10) != 0; }
  bool secureMessaging() const { return (cla & 0x0C) == 0x0C; }
};

}  // namespace Quellora::testing
