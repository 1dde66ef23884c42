#pragma once

#include <memory>

#include "platform/nfc/Iso7816Tag.h"
#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {

// A tag that hands every command to a virtual chip. A dropped answer fails
// the exchange as a lost tag response would.
class VirtualChipTag : public platform::Iso7816Tag {
 public:
  explicit VirtualChipTag(std::shared_ptr<VirtualChip> chip) : chip_(std::move(chip)) {}

  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override;

  VirtualChip& chip() const { return *chip_; }

 private:
  std::shared_ptr<VirtualChip> chip_;
};

}  // namespace Quellora::testing
