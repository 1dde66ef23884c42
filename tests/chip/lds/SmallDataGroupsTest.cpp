/*
 * Tests the decoders of data groups 7, 11, 12 and 15. It covers files produced by the virtual test
 * passport and TLV files built by hand. The hand-built files check that DG7 keeps only its first
 * image, that DG11 and DG12 take fields by tag with later tags winning and invalid text read as
 * absent, that DG11 and DG12 need a tag list followed by at least one element, how the DG12 date
 * of issue is read, and which key accessor of DG15 is filled.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/DataGroup11.h"
#include "chip/lds/DataGroup12.h"
#include "chip/lds/DataGroup15.h"
#include "chip/lds/DataGroup7.h"
#include "chip/lds/DataGroupParser.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/virtual_chip/JpegFace.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;
using testing::TestPassport;
using testing::TestPassportOptions;

// Decodes with the generic parser and casts to T. On a match, ownership moves from the generic
// pointer to a typed one. On a mismatch, the generic pointer still owns the group and frees it,
// and nullptr is returned.
template <class T>
std::unique_ptr<T> parsed(const Bytes& file) {
  auto group = DataGroupParser().parseDG(file);
  auto* typed = dynamic_cast<T*>(group.get());
  if (!typed) return nullptr;
  group.release();
  return std::unique_ptr<T>(typed);
}

TEST(SmallDataGroupsTest, TestPassportDg7Dg11Dg12) {
  TestPassportOptions options;
  options.signatureImage = true;
  options.fullName = "ERIKSSON<<ANNA<MARIA";
  options.issuingAuthority = "UTOPIA PASSPORT OFFICE";
  auto passport = TestPassport::make(TestPassport::specimenMrz(), options);

  auto dg7 = parsed<DataGroup7>(passport.dataGroup(7));
  ASSERT_NE(dg7, nullptr);
  // The signature image is a 96 × 32 JPEG. The stored bytes must equal that encoding, and decoding
  // it must give the same size.
  EXPECT_EQ(dg7->imageData(), testing::JpegFace::encode(96, 32));
  const auto signature = dg7->getImage();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), (platform::CGSize{96, 32}));
  auto dg11 = parsed<DataGroup11>(passport.dataGroup(11));
  ASSERT_NE(dg11, nullptr);
  EXPECT_EQ(dg11->fullName(), "ERIKSSON<<ANNA<MARIA");
  // The options set no place of birth, so the accessor gives nullopt and not an empty string.
  EXPECT_EQ(dg11->placeOfBirth(), std::nullopt);
  auto dg12 = parsed<DataGroup12>(passport.dataGroup(12));
  ASSERT_NE(dg12, nullptr);
  EXPECT_EQ(dg12->issuingAuthority(), "UTOPIA PASSPORT OFFICE");
}

TEST(SmallDataGroupsTest, Dg7KeepsTheFirstImageOnly) {
  // A 0x02 count element comes before two 0x5F43 images, and only the first image's bytes {1, 2}
  // are kept.
  DataGroup7 dg7(tlv(0x67, testing::Der::join({tlv(0x02, {0x02}), tlv(0x5F43, {1, 2}), tlv(0x5F43, {3, 4})})));
  EXPECT_EQ(dg7.imageData(), (Bytes{1, 2}));
  // A DG7 without the 0x02 count element is refused with ZUDIvevaravIrarazError.
  EXPECT_THROW(DataGroup7(tlv(0x67, tlv(0x5F43, {1}))), ZUDIvevaravIrarazError);
}

// Fields are matched by tag in file order, so a later tag replaces an earlier one. "SECOND"
// replaces "FIRST", and the invalid UTF-8 byte 0xC3 under 0x5F13 replaces "DEV" with absent. The
// 0x5F0F nested inside 0xA0 does not surface, and the JPEG-like bytes under 0x5F16 are not valid
// text, so proof of citizenship is absent.
TEST(SmallDataGroupsTest, Dg11FieldsByTagLaterWinsInvalidTextAbsent) {
  Bytes file = tlv(0x6B, testing::Der::join({tlv(0x5C, {0x5F, 0x0E}), tlv(0x5F0E, asciiBytes("FIRST")),
                                 tlv(0x5F0F, asciiBytes("OTHER NAME")), tlv(0xA0, tlv(0x5F0F, asciiBytes("X"))),
                                 tlv(0x5F10, asciiBytes("123")), tlv(0x5F2B, asciiBytes("19740812")),
                                 tlv(0x5F11, asciiBytes("UTOPIA CITY")), tlv(0x5F42, asciiBytes("MAIN ST 1")),
                                 tlv(0x5F12, asciiBytes("+1")), tlv(0x5F13, asciiBytes("DEV")),
                                 tlv(0x5F14, asciiBytes("DR")), tlv(0x5F15, asciiBytes("SUM")),
                                 tlv(0x5F16, {0xFF, 0xD8, 0xFF, 0xE0}), tlv(0x5F17, asciiBytes("TD")),
                                 tlv(0x5F18, asciiBytes("CUSTODY")), tlv(0x5F0E, asciiBytes("SECOND")),
                                 tlv(0x5F13, {0xC3})}));
  DataGroup11 dg11(file);
  EXPECT_EQ(dg11.fullName(), "SECOND");
  EXPECT_EQ(dg11.personalNumber(), "123");
  EXPECT_EQ(dg11.dateOfBirth(), "19740812");
  EXPECT_EQ(dg11.placeOfBirth(), "UTOPIA CITY");
  EXPECT_EQ(dg11.address(), "MAIN ST 1");
  EXPECT_EQ(dg11.telephone(), "+1");
  EXPECT_EQ(dg11.profession(), std::nullopt);
  EXPECT_EQ(dg11.title(), "DR");
  EXPECT_EQ(dg11.personalSummary(), "SUM");
  EXPECT_EQ(dg11.proofOfCitizenship(), std::nullopt);
  EXPECT_EQ(dg11.tdNumbers(), "TD");
  EXPECT_EQ(dg11.custodyInfo(), "CUSTODY");
}

// Both wrappers, 0x6B for DG11 and 0x6C for DG12, go through the same two checks.
TEST(SmallDataGroupsTest, Dg11AndDg12NeedAnElementAfterTheTagList) {
  for (uint32_t outer : {0x6Bu, 0x6Cu}) {
    try {
      // A tag list with no element after it is refused as TagNotValid.
      DataGroupParser().parseDG(tlv(outer, tlv(0x5C, {0x5F, 0x0E})));
      ADD_FAILURE();
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::TagNotValid);
    }
    try {
      // A field without a leading tag list is refused as InvalidResponse, naming 0x5C as the
      // expected tag.
      DataGroupParser().parseDG(tlv(outer, tlv(0x5F0E, asciiBytes("A"))));
      ADD_FAILURE();
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::InvalidResponse);
      EXPECT_EQ(e.expectedTag(), 0x5C);
    }
  }
}

TEST(SmallDataGroupsTest, Dg12FieldsAndDateRule) {
  // The date of issue is given here as four packed bytes. The 0xA0 group holds the other person's
  // details, which read as absent, and the two images keep their raw bytes.
  Bytes file = tlv(0x6C, testing::Der::join({tlv(0x5C, {}), tlv(0x5F19, asciiBytes("OFFICE")), tlv(0x5F26, {0x20, 0x19, 0x05, 0x31}),
                                 tlv(0xA0, tlv(0x5F1A, asciiBytes("CHILD"))), tlv(0x5F1B, asciiBytes("NONE")),
                                 tlv(0x5F1C, asciiBytes("TAX")), tlv(0x5F1D, {1, 2, 3}), tlv(0x5F1E, {4, 5}),
                                 tlv(0x5F55, asciiBytes("20190531101010")), tlv(0x5F56, asciiBytes("SN1"))}));
  DataGroup12 dg12(file);
  EXPECT_EQ(dg12.issuingAuthority(), "OFFICE");
  EXPECT_EQ(dg12.dateOfIssue(), "20190531");
  EXPECT_EQ(dg12.otherPersonsDetails(), std::nullopt);
  EXPECT_EQ(dg12.endorsementsOrObservations(), "NONE");
  EXPECT_EQ(dg12.taxOrExitRequirements(), "TAX");
  EXPECT_EQ(dg12.frontImage(), (Bytes{1, 2, 3}));
  EXPECT_EQ(dg12.rearImage(), (Bytes{4, 5}));
  EXPECT_EQ(dg12.personalizationTime(), "20190531101010");
  EXPECT_EQ(dg12.personalizationDeviceSerialNr(), "SN1");

  struct Case {
    Bytes value;
    std::optional<std::string> date;
  };
  // Ten ASCII digits are taken as text. Four packed bytes are rendered in hex, so 20 1A 05 31
  // gives "201A0531", including the non-digit nibble. The bytes C3 28 00 give no date.
  for (const Case& c : {Case{asciiBytes("20190531"), "20190531"}, Case{{0x20, 0x1A, 0x05, 0x31}, "201A0531"},
                        Case{{0xC3, 0x28, 0x00}, std::nullopt}}) {
    DataGroup12 group(tlv(0x6C, testing::Der::join({tlv(0x5C, {}), tlv(0x5F26, c.value)})));
    EXPECT_EQ(group.dateOfIssue(), c.date);
  }
}

TEST(SmallDataGroupsTest, Dg15HoldsTheKeyOfItsKind) {
  struct Case {
    TestPassportOptions::ActiveAuthKey kind;
    bool ec;
  };
  // Each key kind must fill exactly one of the two accessors, and the other must stay null.
  for (const Case& c : {Case{TestPassportOptions::ActiveAuthKey::rsa, false},
                        Case{TestPassportOptions::ActiveAuthKey::ecdsa, true}}) {
    TestPassportOptions options;
    options.activeAuthentication = c.kind;
    auto passport = TestPassport::make(TestPassport::specimenMrz(), options);
    auto dg15 = parsed<DataGroup15>(passport.dataGroup(15));
    ASSERT_NE(dg15, nullptr);
    EXPECT_EQ(dg15->ecdsaPublicKey() != nullptr, c.ec);
    EXPECT_EQ(dg15->rsaPublicKey() != nullptr, !c.ec);
    EVP_PKEY* key = c.ec ? dg15->ecdsaPublicKey() : dg15->rsaPublicKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), c.ec ? EVP_PKEY_EC : EVP_PKEY_RSA);
    if (!c.ec) {
      // The test passport's RSA key is expected to be 1024 bits long.
      EXPECT_EQ(EVP_PKEY_get_bits(key), 1024);
    }
  }
  // The content is a SEQUENCE holding only INTEGER 1, which is no public key. Decoding it leaves
  // both accessors null and does not throw.
  DataGroup15 none(tlv(0x6F, {0x30, 0x03, 0x02, 0x01, 0x01}));
  EXPECT_EQ(none.ecdsaPublicKey(), nullptr);
  EXPECT_EQ(none.rsaPublicKey(), nullptr);
}

}  // namespace
}  // namespace Quellora
