#pragma once

#include <cstdint>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// One answer of an ISO 7816 tag: the response data field and the status bytes.
struct ResponseAPDU {
  Bytes data;
  uint8_t sw1 = 0;
  uint8_t sw2 = 0;

  bool operator==(const ResponseAPDU&) const = default;
};

}  // namespace Quellora::platform
