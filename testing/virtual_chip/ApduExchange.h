#pragma once

#include "quellora/Bytes.h"

namespace Quellora::testing {

// One command as the chip received it and its raw answer (empty when dropped).
struct ApduExchange {
  Bytes command;
  Bytes response;
};

}  // namespace Quellora::testing
