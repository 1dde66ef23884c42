/*
 * Checks how DataGroupParser picks a group class from a file's first byte, and how the DataGroup
 * base reads the outer header and then tags, lengths and values from the body. RawGroup gives
 * direct access to the base reader, so position, tag and value steps can be checked without any
 * group-specific parsing; errorKindOf does the same for errors that come through the parser.
 * Hashing is checked over the whole file, and verifyTag error reports against the DG1 id that
 * RawGroup claims.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/Hashes.h"
#include "chip/lds/COM.h"
#include "chip/lds/DataGroup1.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroup2.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/NotImplementedDG.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

// Returns the Kind that parseDG throws, or records a failure and returns Unknown when the file is
// accepted.
Kind errorKindOf(const Bytes& file) {
  try {
    DataGroupParser().parseDG(file);
  } catch (const ZUDIvevaravIrarazError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return Kind::Unknown;
}

// Exposes the reader of the base class on a bare file.
class RawGroup : public DataGroup {
 public:
  explicit RawGroup(Bytes data) : DataGroup(std::move(data)) {}
  // DG1 is the id that verifyTag errors report for this reader.
  DataGroupId datagroupType() const override { return DataGroupId::DG1; }
};

TEST(DataGroupParserTest, UndecodedFilesBecomeNotImplementedWithUnknownId) {
  // Each of these tags has no decoder and comes back as NotImplementedDG with an Unknown id.
  for (uint8_t tag : {0x63, 0x76, 0x65, 0x66, 0x68, 0x69, 0x6A, 0x6D, 0x70}) {
    auto group = DataGroupParser().parseDG({tag, 0x02, 0x01, 0x02});
    ASSERT_NE(dynamic_cast<NotImplementedDG*>(group.get()), nullptr) << int(tag);
    EXPECT_EQ(group->datagroupType(), DataGroupId::Unknown);
  }
}

TEST(DataGroupParserTest, TablesAreParallelAndFollowTheLdsTags) {
  const auto& tags = DataGroupParser::tags();
  const auto& names = DataGroupParser::dataGroupNames();
  // The index is the group number, with 0 for the common file and 17 for the security data; a tag
  // and the name at the same index belong together.
  EXPECT_EQ(tags[0], 0x60);
  EXPECT_EQ(names[0], "Common");
  EXPECT_EQ(tags[2], 0x75);
  EXPECT_EQ(names[2], "DG2");
  EXPECT_EQ(tags[14], 0x6E);
  EXPECT_EQ(names[14], "DG14");
  EXPECT_EQ(tags[17], 0x77);
  EXPECT_EQ(names[17], "SecurityData");
}

TEST(DataGroupParserTest, UnknownFirstBytesAndShortFilesAreRefused) {
  // All three files are shorter than four bytes. The smallest file accepted elsewhere in these
  // tests has four bytes.
  for (uint8_t tag : {0x62, 0x71, 0x00}) EXPECT_EQ(errorKindOf({tag, 0x02, 0x01, 0x02}), Kind::UnknownTag);
  for (const Bytes& shortFile : {Bytes{}, Bytes{0x63}, Bytes{0x63, 0x01, 0x00}}) {
    EXPECT_EQ(errorKindOf(shortFile), Kind::InvalidDataPassed);
  }
}

TEST(DataGroupParserTest, OuterLengthIsReadButNotEnforced) {
  // A length prefix of 0x83 calls for three more length bytes and cannot be decoded. 0x82 declares
  // 256 bytes that are absent and 0x05 declares five of the seven present, yet in both cases the
  // body is simply everything after the header.
  EXPECT_EQ(errorKindOf({0x63, 0x83, 0x00, 0x00, 0x01, 0x00}), Kind::CannotDecodeASN1Length);
  EXPECT_TRUE(DataGroupParser().parseDG({0x63, 0x82, 0x01, 0x00})->body().empty());
  auto group = DataGroupParser().parseDG({0x63, 0x05, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(group->body(), (Bytes{1, 2, 3, 4, 5, 6, 7}));
}

TEST(DataGroupParserTest, ReaderStartsAfterTheOuterLength) {
  // 0x81 0x90 is a one-byte long-form length, so the reader begins after the tag and two length
  // bytes, at 3; 0x82 0x01 0x00 gives 4.
  Bytes longForm(3 + 0x90, 0);
  longForm[0] = 0x63;
  longForm[1] = 0x81;
  longForm[2] = 0x90;
  EXPECT_EQ(RawGroup(longForm).pos(), 3u);
  Bytes twoByte(4 + 0x100, 0);
  twoByte[0] = 0x63;
  twoByte[1] = 0x82;
  twoByte[2] = 0x01;
  EXPECT_EQ(RawGroup(twoByte).pos(), 4u);
}

TEST(DataGroupParserTest, TagsUseTheLowNibbleRule) {
  struct Case {
    Bytes inner;
    int64_t tag;
    size_t advance;
  };
  // A first byte with low nibble 0xF (0x5F, 0x6F, 0x7F) pulls in a second tag byte; 0x5C and 0x02
  // are one-byte tags.
  for (const Case& c : {Case{{0x5F, 0x01}, 0x5F01, 2}, Case{{0x6F, 0x10}, 0x6F10, 2}, Case{{0x5C}, 0x5C, 1},
                        Case{{0x02}, 0x02, 1}, Case{{0x7F, 0x61}, 0x7F61, 2}}) {
    Bytes file{0x63, static_cast<uint8_t>(c.inner.size())};
    file.insert(file.end(), c.inner.begin(), c.inner.end());
    RawGroup group(file);
    EXPECT_EQ(group.getNextTag(), c.tag);
    // The file's own tag and short length take two bytes before the inner tag, hence 2 plus the
    // tag width.
    EXPECT_EQ(group.pos(), 2 + c.advance);
  }
}

TEST(DataGroupParserTest, TruncatedTagLengthAndValueAreErrorsNotOverreads) {
  struct Case {
    Bytes file;
    Kind kind;
  };
  // Each case stops one step short: no byte for a tag, a two-byte tag without its second byte, a
  // tag with no length, a long-form length without its second byte, and a declared length of five
  // with only one value byte.
  for (const Case& c : {Case{{0x63, 0x00}, Kind::TagNotValid},                   // no tag left
                        Case{{0x63, 0x01, 0x5F}, Kind::TagNotValid},             // two-byte tag cut
                        Case{{0x63, 0x01, 0x02}, Kind::CannotDecodeASN1Length},  // length missing
                        Case{{0x63, 0x02, 0x02, 0x82, 0x01}, Kind::CannotDecodeASN1Length},
                        Case{{0x63, 0x03, 0x02, 0x05, 0x01}, Kind::InvalidASN1Value}}) {  // value cut
    RawGroup group(c.file);
    try {
      group.getNextTag();
      group.getNextValue();
      ADD_FAILURE() << "no error";
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
}

TEST(DataGroupParserTest, EmptyValueIsRead) {
  // Tag 0x04 with length 0 yields an empty value and leaves the reader at 4, just past the length
  // byte, with the trailing 0x01 unread.
  RawGroup group({0x63, 0x03, 0x04, 0x00, 0x01});
  group.getNextTag();
  EXPECT_TRUE(group.getNextValue().empty());
  EXPECT_EQ(group.pos(), 4u);
}

TEST(DataGroupParserTest, HashCoversTheWholeFileForExactNamesOnly) {
  // The trailing 0xFF lies outside the declared length of 2 but is still hashed.
  Bytes file{0x63, 0x02, 0x01, 0x02, 0xFF};
  auto group = DataGroupParser().parseDG(file);
  EXPECT_EQ(group->hash("SHA256"), calcSHA256Hash(file));
  EXPECT_EQ(group->hash("SHA1"), calcSHA1Hash(file));
  EXPECT_EQ(group->hash("SHA512"), calcSHA512Hash(file));
  // Algorithm names must match exactly. A case difference or an unsupported name gives an empty
  // hash rather than an error.
  EXPECT_TRUE(group->hash("sha256").empty());
  EXPECT_TRUE(group->hash("MD5").empty());
}

TEST(DataGroupParserTest, VerifyTagReportsGroupExpectedAndActualTags) {
  RawGroup group({0x61, 0x00});
  try {
    group.verifyTag(0x5F01, int64_t{0x5F1F});
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), Kind::InvalidResponse);
    EXPECT_EQ(e.dataGroupId(), DataGroupId::DG1);
    // Both tags appear in upper-case hex, the expected tag first.
    EXPECT_EQ(std::string(e.what()), "InvalidResponse in DG1. Expected: 5F1F Actual: 5F01");
  }
  EXPECT_NO_THROW(group.verifyTag(0x7F2E, std::vector<int64_t>{0x5F2E, 0x7F2E}));
  try {
    group.verifyTag(0x5F40, std::vector<int64_t>{0x5F2E, 0x7F2E});
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    // Given a list of accepted tags, the error reports the first entry as the expected tag.
    EXPECT_EQ(e.expectedTag(), 0x5F2E);
    EXPECT_EQ(e.actualTag(), 0x5F40);
  }
}

}  // namespace
}  // namespace Quellora
