/*
 * Checks the BER length and data-object helpers and the TLV record parser against hand-built byte
 * strings. asn1Length returns a decoded length together with the size of its length field, and
 * toAsn1Length produces the shortest encoding up to 65535. wrapDO and unwrapDO put a tag and a
 * length around a value and take them off again, and their failures surface as the error kinds
 * that chipErrorOf reports. BerTlvRecord::parse reports multi-byte tags and long lengths, and it
 * signals a bad record with an empty result instead of throwing.
 */
#include "chip/crypto/TlvUtils.h"

#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "../ChipErrorOf.h"
#include "chip/crypto/BerTlvRecord.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

TEST(TlvUtilsTest, DecodesBerLengths) {
  struct Row {
    Bytes input;
    size_t length;
    size_t size;
  };
  // Each row pairs a length field with its decoded length and the field's own size. Bytes after
  // the field are ignored, as {0x05, 0xAA} shows. 0x81 announces one length byte, and 0xC8 = 200,
  // so the size is 2.
  const Row rows[] = {
      {{0x00}, 0, 1},           {{0x7F}, 127, 1},          {{0x05, 0xAA}, 5, 1},
      {{0x81, 0x05}, 5, 2},     {{0x81, 0xC8, 0x00}, 200, 2}, {{0x82, 0x01, 0x00}, 256, 3},
      {{0x82, 0xFF, 0xFF}, 65535, 3},
  };
  for (const Row& row : rows) {
    auto [length, size] = asn1Length(row.input);
    EXPECT_EQ(length, row.length);
    EXPECT_EQ(size, row.size);
  }
}

TEST(TlvUtilsTest, RefusesUndecodableOrShortLengths) {
  // asn1Length refuses empty input, the indefinite form 0x80 and 0xFF. It also refuses 0x83 even
  // though all three length bytes follow, and 0x81 or 0x82 when the bytes they announce are cut
  // short.
  const Bytes bad[] = {{}, {0x80}, {0x83, 0x00, 0x00, 0x01}, {0xFF}, {0x81}, {0x82}, {0x82, 0x01}};
  for (const Bytes& input : bad) {
    EXPECT_EQ(chipErrorOf([&] { asn1Length(input); }), Kind::CannotDecodeASN1Length) << input.size();
  }
}

TEST(TlvUtilsTest, EncodesShortestLengths) {
  EXPECT_EQ(toAsn1Length(0), Bytes{0x00});
  EXPECT_EQ(toAsn1Length(127), Bytes{0x7F});
  EXPECT_EQ(toAsn1Length(128), (Bytes{0x81, 0x80}));
  EXPECT_EQ(toAsn1Length(255), (Bytes{0x81, 0xFF}));
  EXPECT_EQ(toAsn1Length(256), (Bytes{0x82, 0x01, 0x00}));
  EXPECT_EQ(toAsn1Length(65535), (Bytes{0x82, 0xFF, 0xFF}));
  // 65536 would need three length bytes, and toAsn1Length refuses that instead of producing them.
  EXPECT_EQ(chipErrorOf([] { toAsn1Length(65536); }), Kind::InvalidASN1Value);
}

TEST(TlvUtilsTest, WrapsDataObjects) {
  EXPECT_EQ(wrapDO(0x80, Bytes{}), (Bytes{0x80, 0x00}));
  EXPECT_EQ(wrapDO(0x83, Bytes{0x01}), (Bytes{0x83, 0x01, 0x01}));
  // 200 exceeds 127, so the length takes the long form 0x81 0xC8, and tag plus length field plus
  // value come to 3 + 200 = 203 bytes.
  Bytes value(200, 0x5A);
  Bytes wrapped = wrapDO(0x87, value);
  ASSERT_EQ(wrapped.size(), 203u);
  EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 3), (Bytes{0x87, 0x81, 0xC8}));
  EXPECT_EQ(unwrapDO(0x87, wrapped), value);
  // 70000 is 0x011170, so the header is tag 0x53, then 0x83 and three length bytes. wrapDO and
  // unwrapDO handle this three-byte length form, which toAsn1Length and asn1Length above refuse.
  Bytes large(70000, 0x01);
  Bytes wrappedLarge = wrapDO(0x53, large);
  EXPECT_EQ(Bytes(wrappedLarge.begin(), wrappedLarge.begin() + 5), (Bytes{0x53, 0x83, 0x01, 0x11, 0x70}));
  EXPECT_EQ(unwrapDO(0x53, wrappedLarge), large);
}

TEST(TlvUtilsTest, UnwrapsOnlyAWholeObjectWithTheGivenTag) {
  EXPECT_EQ(unwrapDO(0x7C, Bytes{0x7C, 0x02, 0x80, 0x00}), (Bytes{0x80, 0x00}));
  // Bytes after the object's declared end are ignored: length 0 yields an empty value, and the
  // trailing 0xFF is dropped.
  EXPECT_EQ(unwrapDO(0x7C, Bytes{0x7C, 0x00, 0xFF}), Bytes{});
  const Bytes bad[] = {
      {0x7D, 0x02, 0x80, 0x00},  // other tag
      {0x7C, 0x03, 0x80, 0x00},  // value runs past the end
      {0x7C},                    // no length
      {},                        // nothing
      {0x7C, 0x80, 0x00, 0x00},  // indefinite length
      {0x7C, 0x85, 0, 0, 0, 0, 1, 0xAA},  // length field too long
      {0x7C, 0x82, 0x00},        // truncated length field
  };
  for (const Bytes& input : bad) {
    EXPECT_EQ(chipErrorOf([&] { unwrapDO(0x7C, input); }), Kind::InvalidASN1Value) << input.size();
  }
  // A multi-byte tag never equals a one-byte tag, even with the same first byte.
  EXPECT_EQ(chipErrorOf([] { unwrapDO(0x7F, Bytes{0x7F, 0x49, 0x01, 0x00}); }), Kind::InvalidASN1Value);
}

TEST(TlvUtilsTest, ParsesRecordsWithMultiByteTagsAndLongLengths) {
  // 0x7F has its low five bits all set, so the tag continues into 0x49, and 0x81 0x02 gives length
  // 2. encodedSize, 6, counts the tag, the length field and the value, but not the trailing 0xCC.
  Bytes data{0x7F, 0x49, 0x81, 0x02, 0xAA, 0xBB, 0xCC};
  auto record = BerTlvRecord::parse(data);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->tag, 0x7F49u);
  EXPECT_EQ(record->tagSize, 2u);
  EXPECT_EQ(record->value, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(record->encodedSize, 6u);

  // 0x81 has its top bit set, so the tag goes on to a third byte, 0x01, giving tag 0x5F8101.
  auto threeByteTag = BerTlvRecord::parse(Bytes{0x5F, 0x81, 0x01, 0x01, 0x09});
  ASSERT_TRUE(threeByteTag);
  EXPECT_EQ(threeByteTag->tag, 0x5F8101u);
  EXPECT_EQ(threeByteTag->value, Bytes{0x09});
}

TEST(TlvUtilsTest, RecordsThatDoNotFitAreRefused) {
  const Bytes bad[] = {
      {0x5F},                                    // tag continues past the end
      {0x5F, 0x81},                              // tag continues past the end
      {0x5F, 0x81, 0x81, 0x81, 0x01, 0x00},      // tag longer than four bytes
      {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF},      // length far past the end
      {0x30, 0x84, 0x00, 0x00, 0x00},            // truncated length field
  };
  // parse reports every record that does not fit with an empty optional rather than an exception.
  for (const Bytes& input : bad) {
    EXPECT_FALSE(BerTlvRecord::parse(input).has_value()) << input.size();
  }
}

}  // namespace
}  // namespace Quellora
