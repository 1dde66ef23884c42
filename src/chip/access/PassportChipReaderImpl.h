#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "chip/access/PassportReader.h"
#include "platform/nfc/TagReaderSessionProvider.h"
#include "quellora/PassportChipReader.h"

namespace Quellora {

// The reader behind the public PassportChipReader, over any source of chips.
struct PassportChipReader::Impl {
  Impl(std::optional<std::filesystem::path> masterList, std::shared_ptr<platform::TagReaderSessionProvider> source)
      : sessions(source), reader(std::move(masterList), std::move(source)) {}

  std::shared_ptr<platform::TagReaderSessionProvider> sessions;
  PassportReader reader;
};

// The public view of a finished read.
PassportChipData passportChipData(NFCPassportModel& model);

}  // namespace Quellora
