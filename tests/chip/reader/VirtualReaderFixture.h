#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "chip/access/PassportReader.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/NFCReaderError.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {

// A tag that runs `hook` before the command numbered `at` (from 1) and then
// fails that exchange as a lost session would.
class InterruptingTag : public platform::Iso7816Tag {
 public:
  InterruptingTag(std::shared_ptr<platform::Iso7816Tag> inner, size_t at, std::function<void()> hook)
      : inner_(std::move(inner)), at_(at), hook_(std::move(hook)) {}
  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override {
    if (++count_ == at_) {
      hook_();
      throw platform::NFCReaderError(platform::NFCReaderError::Code::readerTransceiveErrorSessionInvalidated);
    }
    return inner_->sendCommand(apdu);
  }

 private:
  std::shared_ptr<platform::Iso7816Tag> inner_;
  size_t at_;
  std::function<void()> hook_;
  size_t count_ = 0;
};

// A test passport's chip behind an in-process session, read by a PassportReader
// that trusts the passport's master list.
struct VirtualReader {
  explicit VirtualReader(const testing::TestPassportOptions& options = {})
      : VirtualReader(testing::TestPassport::make(testing::TestPassport::specimenMrz(), options)) {}
  explicit VirtualReader(testing::TestPassport testPassport, std::optional<testing::ChipProfile> profile = {})
      : passport(std::move(testPassport)),
        chip(profile ? std::make_shared<testing::VirtualChip>(*profile) : std::shared_ptr<testing::VirtualChip>(passport.chip())),
        reader(masterListFile(), std::make_shared<platform::InProcessSessionProvider>([this] { return nextTag(); })) {}

  std::shared_ptr<platform::Iso7816Tag> nextTag() {
    chip->reset();
    std::shared_ptr<platform::Iso7816Tag> tag = std::make_shared<testing::VirtualChipTag>(chip);
    if (interruptAt) tag = std::make_shared<InterruptingTag>(tag, std::exchange(interruptAt, 0), interrupt);
    return tag;
  }

  std::filesystem::path masterListFile() const {
    auto path = folder.path() / "masterlist.pem";
    std::ofstream(path) << passport.masterListPem();
    return path;
  }

  testing::TemporaryFolder folder{"quellora-reader"};
  testing::TestPassport passport;
  std::shared_ptr<testing::VirtualChip> chip;
  size_t interruptAt = 0;  // the next session's tag runs `interrupt` at this command
  std::function<void()> interrupt;
  PassportReader reader;
};

}  // namespace Quellora
