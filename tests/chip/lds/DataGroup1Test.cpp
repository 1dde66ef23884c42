/*
 * Tests how DataGroup1 splits the MRZ held in a 0x5F1F element into fields keyed by their hex tag
 * strings. The TD1, TD2 or TD3 layout is chosen by length, and the whole MRZ is also kept under
 * 5F1F. An MRZ shorter than its format is refused with InvalidDataPassed. A field whose bytes are
 * not valid UTF-8 is left out of the map instead of failing the whole group.
 */
#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/DataGroup1.h"
#include "chip/lds/DataGroupParser.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;
using Elements = std::map<std::string, std::string>;

// ICAO 9303 specimens of the three formats, without line breaks.
const std::string kTd1 =
    "I<UTOD231458907<<<<<<<<<<<<<<<"
    "7408122F1204159UTO<<<<<<<<<<<6"
    "ERIKSSON<<ANNA<MARIA<<<<<<<<<<";
const std::string kTd2 =
    "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<"
    "D231458907UTO7408122F1204159<<<<<<<6";

// Wraps the MRZ as 0x61 around 0x5F1F, with no line breaks.
DataGroup1 dg1Of(const Bytes& mrz) { return DataGroup1(tlv(0x61, tlv(0x5F1F, mrz))); }

TEST(DataGroup1Test, TestPassportMrzSplitsAsTd3) {
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
  auto group = DataGroupParser().parseDG(passport.dataGroup(1));
  auto* dg1 = dynamic_cast<DataGroup1*>(group.get());
  ASSERT_NE(dg1, nullptr);
  const std::string& mrz = passport.mrz();
  ASSERT_EQ(mrz.size(), 88u);
  // TD3 takes fixed ranges. The first line runs 0-43 with document code, issuer and name. The
  // second runs 44-87 with document number, check digits, nationality, birth date, sex and expiry,
  // then 14 characters of optional data under 53 and the two final check digits.
  Elements expected{{"5F03", mrz.substr(0, 2)},   {"5F28", mrz.substr(2, 3)},  {"5B", mrz.substr(5, 39)},
                    {"5A", mrz.substr(44, 9)},    {"5F04", mrz.substr(53, 1)}, {"5F2C", mrz.substr(54, 3)},
                    {"5F57", mrz.substr(57, 6)},  {"5F05", mrz.substr(63, 1)}, {"5F35", mrz.substr(64, 1)},
                    {"59", mrz.substr(65, 6)},    {"5F06", mrz.substr(71, 1)}, {"53", mrz.substr(72, 14)},
                    {"5F02", mrz.substr(86, 1)},  {"5F07", mrz.substr(87, 1)}, {"5F1F", mrz}};
  EXPECT_EQ(dg1->elements(), expected);
  EXPECT_EQ(dg1->elements().at("5B"), "ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<");
}

TEST(DataGroup1Test, Td1SplitJoinsBothOptionalDataParts) {
  DataGroup1 dg1 = dg1Of(asciiBytes(kTd1));
  // TD1 optional data lies at 15-29 and 48-58. 53 joins both parts into 15 + 11 = 26 characters,
  // and TD1 has no 5F02.
  Elements expected{{"5F03", "I<"},     {"5F28", "UTO"},        {"5B", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"},
                    {"5A", "D23145890"}, {"5F04", "7"},          {"5F2C", "UTO"},
                    {"5F57", "740812"},  {"5F05", "2"},          {"5F35", "F"},
                    {"59", "120415"},    {"5F06", "9"},          {"53", "<<<<<<<<<<<<<<<<<<<<<<<<<<"},
                    {"5F07", "6"},       {"5F1F", kTd1}};
  EXPECT_EQ(dg1.elements(), expected);
}

TEST(DataGroup1Test, Td2SplitHasNoOptionalDataCheckDigit) {
  DataGroup1 dg1 = dg1Of(asciiBytes(kTd2));
  // TD2 has seven optional characters, 64-70, and like TD1 has no 5F02. 5F07 is the check digit at
  // 71.
  Elements expected{{"5F03", "I<"},   {"5F28", "UTO"},      {"5B", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<<"},
                    {"5A", "D23145890"}, {"5F04", "7"},     {"5F2C", "UTO"},
                    {"5F57", "740812"}, {"5F05", "2"},      {"5F35", "F"},
                    {"59", "120415"},   {"5F06", "9"},      {"53", "<<<<<<<"},
                    {"5F07", "6"},      {"5F1F", kTd2}};
  EXPECT_EQ(dg1.elements(), expected);
}

TEST(DataGroup1Test, LongerMrzIsSplitAsTd3AndKeptWhole) {
  std::string mrz = testing::TestPassport::specimenMrz();
  mrz.erase(std::remove(mrz.begin(), mrz.end(), '\n'), mrz.end());
  // With one extra character the split still follows TD3 positions, and 5F1F keeps all 89
  // characters.
  std::string longer = mrz + "X";
  DataGroup1 dg1 = dg1Of(asciiBytes(longer));
  EXPECT_EQ(dg1.elements().at("5F07"), mrz.substr(87, 1));
  EXPECT_EQ(dg1.elements().at("5F1F"), longer);
}

TEST(DataGroup1Test, MrzShorterThanItsFormatIsRefused) {
  // 71 and 87 fall one short of TD2 and TD3, and 0 and 30 are shorter than every format.
  for (size_t length : {0, 30, 71, 87}) {
    try {
      dg1Of(Bytes(length, '<'));
      ADD_FAILURE() << length;
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::InvalidDataPassed) << length;
    }
  }
}

TEST(DataGroup1Test, InvalidUtf8LeavesOnlyThatElementOut) {
  Bytes mrz = asciiBytes(kTd1);
  mrz[20] = 0xC3;  // inside characters 15-30, no continuation byte follows
  DataGroup1 dg1 = dg1Of(mrz);
  // The first optional part no longer decodes, so 53 keeps only the 11 characters of its second
  // part. 5F1F contains the same byte and is left out entirely, while 5A is unaffected.
  EXPECT_EQ(dg1.elements().at("53"), "<<<<<<<<<<<");
  EXPECT_EQ(dg1.elements().at("5A"), "D23145890");
  EXPECT_EQ(dg1.elements().count("5F1F"), 0u);
}

TEST(DataGroup1Test, OtherFirstTagIsRefused) {
  try {
    // Any tag other than 0x5F1F first inside 0x61 raises InvalidResponse naming both tags.
    DataGroup1 dg1(tlv(0x61, tlv(0x5F01, asciiBytes(kTd2))));
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), Kind::InvalidResponse);
    EXPECT_EQ(e.expectedTag(), 0x5F1F);
    EXPECT_EQ(e.actualTag(), 0x5F01);
  }
}

TEST(DataGroup1Test, DocTypeRawValues) {
  // getMRZType classifies by length only: 90 is TD1, 72 is TD2, and 88, TD3's length, gives OTHER.
  EXPECT_EQ(DataGroup1::getMRZType(90), DocTypeEnum::TD1);
  EXPECT_EQ(DataGroup1::getMRZType(72), DocTypeEnum::TD2);
  EXPECT_EQ(DataGroup1::getMRZType(88), DocTypeEnum::OTHER);
  EXPECT_EQ(fromRawValue<DocTypeEnum>("TD2"), DocTypeEnum::TD2);
  // Raw values match case-sensitively, so "td1" maps to no value.
  EXPECT_EQ(fromRawValue<DocTypeEnum>("td1"), std::nullopt);
  EXPECT_EQ(rawValue(DocTypeEnum::OTHER), "OTHER");
}

}  // namespace
}  // namespace Quellora
