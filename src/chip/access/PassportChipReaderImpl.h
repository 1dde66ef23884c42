#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "chip/access/PassportReader.h"
#include "platform/nfc/TagReaderSessionProvider.h"
#include "quellora/PassportChipReader.h"

namespace Quellora {

// `masterList` when it names a file of PEM certificates; throws Quellora::Error otherwise.
std::optional<std::filesystem::path> readableMasterList(std::optional<std::filesystem::path> masterList);

// The reader behind the public PassportChipReader, over any source of chips.
struct PassportChipReader::Impl {
  Impl(std::optional<std::filesystem::path> masterList, std::shared_ptr<platform::TagReaderSessionProvider> source)
      : sessions(source),
        hasTrustAnchors(masterList.has_value()),
        reader(readableMasterList(std::move(masterList)), std::move(source)) {}

  std::shared_ptr<platform::TagReaderSessionProvider> sessions;
  bool hasTrustAnchors;
  PassportReader reader;
};

// The public view of a finished read.
PassportChipData passportChipData(NFCPassportModel& model);

}  // namespace Quellora
