#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "../ChipErrorOf.h"

#include "chip/crypto/ByteUtils.h"
#include "chip/transport/ResponseAPDU.h"
#include "chip/transport/TagReader.h"
#include "testing/support/ScriptedTag.h"

namespace Quellora::transporttest {

inline Bytes hex(std::string_view text) { return hexRepToBin(text); }

// An answer written as one hex string: data, then SW1 SW2.
inline ResponseAPDU answer(std::string_view text) {
  Bytes bytes = hexRepToBin(text);
  const uint8_t sw2 = bytes.back();
  bytes.pop_back();
  const uint8_t sw1 = bytes.back();
  bytes.pop_back();
  return {bytes, sw1, sw2};
}

// A reader over a scripted tag.
struct ScriptedReader {
  std::shared_ptr<testing::ScriptedTag> tag = std::make_shared<testing::ScriptedTag>();
  TagReader reader{tag};

  void expect(std::string_view command, std::string_view response) { tag->expect(hex(command), answer(response)); }
};

}  // namespace Quellora::transporttest
