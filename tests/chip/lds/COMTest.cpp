/*
 * Tests the COM data group, which holds an LDS version, a Unicode version and the list of data
 * group tags present. Files are built with tlv around the 0x5F01, 0x5F36 and 0x5C elements in that
 * order, or are taken from the virtual TestPassport. Version strings that do not parse read back
 * as Unknown. Missing elements raise errors that carry the expected and actual tags.
 */
#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/COM.h"
#include "chip/lds/DataGroupParser.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;
using Names = std::vector<std::string>;

Bytes comFile(const Bytes& lds, const Bytes& unicode, const Bytes& tags) {
  return tlv(0x60, testing::Der::join({tlv(0x5F01, lds), tlv(0x5F36, unicode), tlv(0x5C, tags)}));
}

TEST(COMTest, DecodesVersionsAndDataGroupList) {
  // Length 0x16 = 22 covers the three elements. "0107" reads as 1.7 and "040000" as 4.0.0. The tag
  // bytes 0x61, 0x75, 0x6E and 0x77 map to DG1, DG2, DG14 and SecurityData.
  Bytes file{0x60, 0x16, 0x5F, 0x01, 0x04, 0x30, 0x31, 0x30, 0x37, 0x5F, 0x36, 0x06, 0x30, 0x34,
             0x30, 0x30, 0x30, 0x30, 0x5C, 0x04, 0x61, 0x75, 0x6E, 0x77};
  COM com(file);
  EXPECT_EQ(com.datagroupType(), DataGroupId::COM);
  EXPECT_EQ(com.version(), "1.7");
  EXPECT_EQ(com.unicodeVersion(), "4.0.0");
  EXPECT_EQ(com.dataGroupsPresent(), (Names{"DG1", "DG2", "DG14", "SecurityData"}));
}

TEST(COMTest, TestPassportComListsItsDataGroups) {
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
  auto group = DataGroupParser().parseDG(passport.com());
  auto* com = dynamic_cast<COM*>(group.get());
  ASSERT_NE(com, nullptr);
  EXPECT_EQ(com->version(), "1.7");
  EXPECT_EQ(com->dataGroupsPresent(), (Names{"DG1", "DG2", "DG11", "DG12", "DG14", "DG15"}));
}

TEST(COMTest, UnreadableVersionsStayUnknown) {
  struct Case {
    Bytes lds;
    Bytes unicode;
    std::string version;
    std::string unicodeVersion;
  };
  // The LDS version needs four characters and the Unicode version six, read as two-character
  // numbers. A leading '+' or a trailing NUL in a pair still parses. A wrong length, a letter, a
  // leading space or a minus sign leaves that field Unknown.
  for (const Case& c : {Case{asciiBytes("010"), asciiBytes("040000"), "Unknown", "4.0.0"},
                        Case{asciiBytes("01A7"), asciiBytes("04000"), "Unknown", "Unknown"},
                        Case{asciiBytes("+1+7"), asciiBytes(" 40000"), "1.7", "Unknown"},
                        Case{Bytes{'1', 0, '0', '8'}, asciiBytes("-10000"), "1.8", "Unknown"},
                        Case{asciiBytes("-1-5"), asciiBytes("040100"), "Unknown", "4.1.0"}}) {
    COM com(comFile(c.lds, c.unicode, {0x61}));
    EXPECT_EQ(com.version(), c.version);
    EXPECT_EQ(com.unicodeVersion(), c.unicodeVersion);
  }
}

TEST(COMTest, TagListKeepsOrderRepeatsAndSkipsUnknownBytes) {
  // 0x60 maps to Common and the unknown byte 0x01 is skipped. The repeated 0x6F appears twice, and
  // the list keeps the order of the file.
  COM com(comFile(asciiBytes("0107"), asciiBytes("040000"), {0x60, 0x62, 0x01, 0x6F, 0x6F, 0x77}));
  EXPECT_EQ(com.dataGroupsPresent(), (Names{"Common", "DG15", "DG15", "SecurityData"}));
  // The name Common has no DataGroupId of its own.
  EXPECT_EQ(getIDFromName(com.dataGroupsPresent()[0]), DataGroupId::Unknown);
  EXPECT_TRUE(COM(comFile(asciiBytes("0107"), asciiBytes("040000"), {})).dataGroupsPresent().empty());
}

TEST(COMTest, MissingElementsAreRefused) {
  // Elements are read in order, so with 0x5F36 absent the parser finds 0x5C where the Unicode
  // version should be.
  Bytes noUnicode = tlv(0x60, testing::Der::join({tlv(0x5F01, asciiBytes("0107")), tlv(0x5C, {0x61})}));
  try {
    COM com(noUnicode);
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), Kind::InvalidResponse);
    EXPECT_EQ(e.expectedTag(), 0x5F36);
    EXPECT_EQ(e.actualTag(), 0x5C);
  }
  // A missing tag list raises TagNotValid, not InvalidResponse.
  Bytes noList = tlv(0x60, testing::Der::join({tlv(0x5F01, asciiBytes("0107")), tlv(0x5F36, asciiBytes("040000"))}));
  try {
    COM com(noList);
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), Kind::TagNotValid);
  }
}

}  // namespace
}  // namespace Quellora
