/*
 * Checks the DataGroupId enumeration against one fixed table: each identifier's place in
 * allDataGroupIds(), its raw value, its name, its optional two-byte file identifier, and the
 * lookups back from raw value and from name. The table must list rows in the order
 * allDataGroupIds() returns, because the first test pairs them by index. Unknown sits last with
 * raw value 0 and no file identifier, and it is also the result of a failed name lookup.
 */
#include "chip/base/DataGroupId.h"

#include <gtest/gtest.h>

#include <set>

namespace Quellora {
namespace {

struct DataGroupRow {
  DataGroupId id;
  int64_t raw;
  const char* name;
  // Empty only for Unknown; every named group has two bytes.
  std::optional<Bytes> fileId;
};

const DataGroupRow kRows[] = {
    {DataGroupId::COM, 0x60, "COM", Bytes{0x01, 0x1E}},   {DataGroupId::DG1, 0x61, "DG1", Bytes{0x01, 0x01}},
    {DataGroupId::DG2, 0x75, "DG2", Bytes{0x01, 0x02}},   {DataGroupId::DG3, 0x63, "DG3", Bytes{0x01, 0x03}},
    {DataGroupId::DG4, 0x76, "DG4", Bytes{0x01, 0x04}},   {DataGroupId::DG5, 0x65, "DG5", Bytes{0x01, 0x05}},
    {DataGroupId::DG6, 0x66, "DG6", Bytes{0x01, 0x06}},   {DataGroupId::DG7, 0x67, "DG7", Bytes{0x01, 0x07}},
    {DataGroupId::DG8, 0x68, "DG8", Bytes{0x01, 0x08}},   {DataGroupId::DG9, 0x69, "DG9", Bytes{0x01, 0x09}},
    {DataGroupId::DG10, 0x6A, "DG10", Bytes{0x01, 0x0A}}, {DataGroupId::DG11, 0x6B, "DG11", Bytes{0x01, 0x0B}},
    {DataGroupId::DG12, 0x6C, "DG12", Bytes{0x01, 0x0C}}, {DataGroupId::DG13, 0x6D, "DG13", Bytes{0x01, 0x0D}},
    {DataGroupId::DG14, 0x6E, "DG14", Bytes{0x01, 0x0E}}, {DataGroupId::DG15, 0x6F, "DG15", Bytes{0x01, 0x0F}},
    {DataGroupId::DG16, 0x70, "DG16", Bytes{0x01, 0x10}}, {DataGroupId::SOD, 0x77, "SOD", Bytes{0x01, 0x1D}},
    {DataGroupId::Unknown, 0, "Unknown", std::nullopt},
};

TEST(DataGroupIdTest, TableOfRawValuesNamesAndFileIdentifiersInDeclarationOrder) {
  const auto& all = allDataGroupIds();
  ASSERT_EQ(all.size(), std::size(kRows));
  for (size_t i = 0; i < all.size(); ++i) {
    const DataGroupRow& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(all[i], row.id);
    EXPECT_EQ(rawValue(row.id), row.raw);
    EXPECT_EQ(getName(row.id), row.name);
    EXPECT_EQ(getFileIDTag(row.id), row.fileId);
    // fromRawValue returns an optional, so this also shows that raw 0 resolves to Unknown rather
    // than to no value.
    EXPECT_EQ(fromRawValue<DataGroupId>(row.raw), row.id);
  }
}

TEST(DataGroupIdTest, NamesMapBackToTheirIdentifierExactly) {
  for (DataGroupId id : allDataGroupIds()) {
    if (id != DataGroupId::Unknown) {
      EXPECT_EQ(getIDFromName(getName(id)), id);
    }
  }
  EXPECT_EQ(getIDFromName("DG14"), DataGroupId::DG14);
  // The lookup is exact: a different case, surrounding spaces, DG0 and DG17 all miss. A miss
  // returns Unknown, so the name "Unknown" gives the same result as a miss.
  for (const char* other : {"dg14", " DG14", "DG14 ", "DG17", "Unknown", "", "DG0"}) {
    EXPECT_EQ(getIDFromName(other), DataGroupId::Unknown) << other;
  }
}

TEST(DataGroupIdTest, RawValuesOutsideTheTableGiveNoIdentifier) {
  // 117 is 0x75, DG2's raw value, so the lookup goes by number; DG2 is not at 0x62, between DG1
  // and DG3.
  EXPECT_EQ(fromRawValue<DataGroupId>(117), DataGroupId::DG2);
  // 0x62 and 0x64 fall in gaps of the sequence, 0x71 is one past DG16, 0x1E is a file identifier
  // byte rather than a raw value, and -1 and 256 lie outside one byte.
  for (int64_t raw : {0x62, 0x64, 0x71, 0x1E, -1, 256}) {
    EXPECT_FALSE(fromRawValue<DataGroupId>(raw).has_value()) << raw;
  }
}

TEST(DataGroupIdTest, UsableAsSetMembers) {
  std::set<DataGroupId> ids(allDataGroupIds().begin(), allDataGroupIds().end());
  // The table has 19 rows, all distinct, so none collapse in the set.
  EXPECT_EQ(ids.size(), 19u);
}

}  // namespace
}  // namespace Quellora
