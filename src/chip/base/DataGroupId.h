#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quellora/Bytes.h"
#include "quellora/RawValue.h"

namespace Quellora {

// The elementary files of a passport chip; the raw value is the file's LDS tag.
enum class DataGroupId : int64_t {
  COM = 0x60,
  DG1 = 0x61,
  DG2 = 0x75,
  DG3 = 0x63,
  DG4 = 0x76,
  DG5 = 0x65,
  DG6 = 0x66,
  DG7 = 0x67,
  DG8 = 0x68,
  DG9 = 0x69,
  DG10 = 0x6A,
  DG11 = 0x6B,
  DG12 = 0x6C,
  DG13 = 0x6D,
  DG14 = 0x6E,
  DG15 = 0x6F,
  DG16 = 0x70,
  SOD = 0x77,
  Unknown = 0,
};

// Every identifier in declaration order, COM first and Unknown last.
const std::array<DataGroupId, 19>& allDataGroupIds();

int64_t rawValue(DataGroupId id);
template <>
std::optional<DataGroupId> fromRawValue<DataGroupId>(int64_t raw);

// Display name: "COM", "DG1" ... "DG16", "SOD", "Unknown".
std::string getName(DataGroupId id);
// The identifier whose display name is exactly `name`; Unknown for any other text.
DataGroupId getIDFromName(std::string_view name);
// The two-byte file identifier used to select the file; none for Unknown.
std::optional<Bytes> getFileIDTag(DataGroupId id);

}  // namespace Quellora
