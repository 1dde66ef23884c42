#pragma once

#include "platform/nfc/ResponseAPDU.h"

namespace Quellora {

// One chip answer: data field without the status bytes, then SW1 and SW2.
using ResponseAPDU = platform::ResponseAPDU;

}  // namespace Quellora
