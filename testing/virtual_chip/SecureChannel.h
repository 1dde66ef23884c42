#pragma once

#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/CipherFamily.h"
#include "testing/virtual_chip/CommandApdu.h"

namespace Quellora::testing {

// Card side of eMRTD secure messaging: checks and opens protected commands,
// protects answers. The send sequence counter advances once for each.
class SecureChannel {
 public:
  SecureChannel(CipherFamily family, Bytes ksEnc, Bytes ksMac, uint64_t ssc);

  // The plain command, or none when its data objects or checksum are wrong.
  std::optional<CommandApdu> unwrap(const CommandApdu& command);
  // DO'87' (when there is data), DO'99', DO'8E', then the status bytes.
  // The fault switches make the checksum wrong or leave DO'99' out.
  Bytes wrap(const Bytes& data, uint16_t sw, bool corruptMac = false, bool omitStatus = false);
  // An error status goes back plain, but still counts as an answer.
  void skipAnswer() { ++ssc_; }

  CipherFamily family() const { return family_; }
  uint64_t ssc() const { return ssc_; }
  const Bytes& ksEnc() const { return ksEnc_; }
  const Bytes& ksMac() const { return ksMac_; }

 private:
  Bytes counterBlock() const;
  Bytes iv() const;
  Bytes encrypt(const Bytes& plain) const;
  std::optional<Bytes> decrypt(const Bytes& cryptogram) const;

  CipherFamily family_;
  Bytes ksEnc_;
  Bytes ksMac_;
  uint64_t ssc_;
};

}  // namespace Quellora::testing
