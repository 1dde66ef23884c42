#pragma once

#include <memory>
#include <string>

#include "chip/base/DataGroupId.h"
#include "chip/lds/CardAccess.h"
#include "chip/transport/TagReader.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {

// A test passport's chip behind a tag reader.
struct ChipSession {
  explicit ChipSession(const TestPassportOptions& options = {}, std::shared_ptr<ByteSource> random = nullptr)
      : passport(TestPassport::make(TestPassport::specimenMrz(), options)),
        chip(passport.chip(std::move(random))),
        reader(std::make_shared<TagReader>(std::make_shared<VirtualChipTag>(chip))) {}

  CardAccess cardAccess() const { return CardAccess(*chip->profile().cardAccess); }
  // Selects the application and reads a data group over the reader's secure messaging.
  Bytes read(DataGroupId dataGroup) const {
    reader->selectPassportApplication();
    return reader->readDataGroup(dataGroup);
  }

  TestPassport passport;
  std::shared_ptr<VirtualChip> chip;
  std::shared_ptr<TagReader> reader;
};

}  // namespace Quellora::testing
