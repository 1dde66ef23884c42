/*
 * Converts data group identifiers to raw tags, display names and two-byte file identifiers. The
 * kAll table drives all of them: searches walk it in order, and data group numbers are positions
 * in it, so its entries 1 to 16 must be DG1 to DG16 in order.
 */
#include "chip/base/DataGroupId.h"

namespace Quellora {

namespace {
constexpr std::array<DataGroupId, 19> kAll = {
    DataGroupId::COM,  DataGroupId::DG1,  DataGroupId::DG2,  DataGroupId::DG3,  DataGroupId::DG4,
    DataGroupId::DG5,  DataGroupId::DG6,  DataGroupId::DG7,  DataGroupId::DG8,  DataGroupId::DG9,
    DataGroupId::DG10, DataGroupId::DG11, DataGroupId::DG12, DataGroupId::DG13, DataGroupId::DG14,
    DataGroupId::DG15, DataGroupId::DG16, DataGroupId::SOD,  DataGroupId::Unknown,
};

// Data groups 1 to 16 are numbered by their position after COM.
int dataGroupNumber(DataGroupId id) {
  // Raw tags are not sequential (DG2 is 0x75), so the number comes from the position: DG2 sits at
  // index 2 and gives 2. COM, SOD and Unknown give 0.
  for (size_t i = 1; i <= 16; ++i) {
    if (kAll[i] == id) return static_cast<int>(i);
  }
  return 0;
}
}  // namespace

const std::array<DataGroupId, 19>& allDataGroupIds() { return kAll; }

int64_t rawValue(DataGroupId id) { return static_cast<int64_t>(id); }

template <>
std::optional<DataGroupId> fromRawValue<DataGroupId>(int64_t raw) {
  // Unknown has raw value 0, so a raw 0 maps to Unknown rather than to none.
  for (DataGroupId id : kAll) {
    if (rawValue(id) == raw) return id;
  }
  return std::nullopt;
}

std::string getName(DataGroupId id) {
  switch (id) {
    case DataGroupId::COM: return "COM";
    case DataGroupId::SOD: return "SOD";
    case DataGroupId::Unknown: return "Unknown";
    default: return "DG" + std::to_string(dataGroupNumber(id));
  }
}

DataGroupId getIDFromName(std::string_view name) {
  for (DataGroupId id : kAll) {
    // Unknown is left out of the match, but the name "Unknown" still yields Unknown through the
    // fallback.
    if (id != DataGroupId::Unknown && getName(id) == name) return id;
  }
  return DataGroupId::Unknown;
}

std::optional<Bytes> getFileIDTag(DataGroupId id) {
  switch (id) {
    case DataGroupId::COM: return Bytes{0x01, 0x1E};
    case DataGroupId::SOD: return Bytes{0x01, 0x1D};
    case DataGroupId::Unknown: return std::nullopt;
    // The number becomes the low byte: DG14 gives 01 0E.
    default: return Bytes{0x01, static_cast<uint8_t>(dataGroupNumber(id))};
  }
}

}  // namespace Quellora
