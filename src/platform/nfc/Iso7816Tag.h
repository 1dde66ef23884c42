#pragma once

#include "platform/nfc/CommandApdu.h"
#include "platform/nfc/ResponseAPDU.h"

namespace Quellora::platform {

// A connected ISO 7816 tag: one command out, one answer back.
class Iso7816Tag {
 public:
  virtual ~Iso7816Tag() = default;

  // Transmits `apdu` and returns the tag's answer, whatever its status words.
  // Throws NFCReaderError when the exchange does not complete (tag lost ...).
  virtual ResponseAPDU sendCommand(const CommandApdu& apdu) = 0;
};

}  // namespace Quellora::platform
