#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/CipherFamily.h"
#include "testing/virtual_chip/CommandApdu.h"
#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {

// The terminal side as the tests play it: raw APDUs, its own secure messaging
// (built on the chip's symmetric primitives, which known-answer tests pin down).
class ReaderSession {
 public:
  struct Answer {
    Bytes data;
    uint16_t sw = 0;
  };

  explicit ReaderSession(VirtualChip& chip) : chip_(chip) {}

  // Protects the command when a session is on, follows 61 xx, opens the answer.
  // Throws when a protected answer does not check out.
  Answer send(const CommandApdu& command, bool extended = false);
  Answer sendRaw(const Bytes& command);

  void startSecureMessaging(CipherFamily family, Bytes ksEnc, Bytes ksMac, uint64_t ssc);
  void stopSecureMessaging() { keys_.reset(); }
  bool secured() const { return keys_.has_value(); }
  uint64_t ssc() const { return keys_ ? keys_->ssc : 0; }

  Bytes protect(const CommandApdu& command, bool extended = false);
  Answer unprotect(const Bytes& raw);

  // BAC with the given terminal randomness; true when the chip's answer checks out.
  bool basicAccessControl(const std::string& mrzKey, const Bytes& rndIfd, const Bytes& kIfd);
  // SELECT by file id, then READ BINARY in chunks; throws on a status other than 90 00.
  Bytes readFile(uint16_t fileId, size_t chunk = 0xDF);

  static CommandApdu command(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, Bytes data = {},
                             std::optional<size_t> ne = std::nullopt);

 private:
  struct Keys {
    CipherFamily family;
    Bytes ksEnc;
    Bytes ksMac;
    uint64_t ssc;
  };
  Bytes counterBlock() const;
  Bytes iv() const;

  VirtualChip& chip_;
  std::optional<Keys> keys_;
};

}  // namespace Quellora::testing
