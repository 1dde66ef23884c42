/*
 * Tests the byte helpers: hex text to and from bytes, integers to and from big-endian bytes, XOR,
 * random bytes, and the 0x80-then-zeros padding together with its removal. chipErrorOf runs a call
 * and returns the kind of the error it throws, so each rejected input must throw the
 * InvalidDataPassed kind.
 */
#include "chip/crypto/ByteUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "../ChipErrorOf.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

TEST(ByteUtilsTest, HexTextFromBytes) {
  EXPECT_EQ(binToHexRep(Bytes{0x00, 0x7F, 0x80, 0xFF}), "007F80FF");
  // The list form uses lowercase digits and writes ", " after every byte, the last included; an
  // empty list is just "[]".
  EXPECT_EQ(binToHexRep(Bytes{0x00, 0x7F, 0x80, 0xFF}, true), "[0x00, 0x7f, 0x80, 0xff, ]");
  EXPECT_EQ(binToHexRep(Bytes{0x0A, 0xFF}), "0AFF");
  EXPECT_EQ(binToHexRep(Bytes{0x0A, 0xFF}, true), "[0x0a, 0xff, ]");
  EXPECT_EQ(binToHexRep(Bytes{}), "");
  EXPECT_EQ(binToHexRep(Bytes{}, true), "[]");
  EXPECT_EQ(binToHexRep(uint8_t{0x0A}), "0A");
  EXPECT_EQ(binToHexRep(uint8_t{0xC3}), "C3");
}

TEST(ByteUtilsTest, BytesFromHexText) {
  EXPECT_EQ(hexRepToBin(""), Bytes{});
  // An odd number of digits ends with a lone digit that becomes its own byte: "123" gives 0x12
  // then 0x03.
  EXPECT_EQ(hexRepToBin("7"), Bytes{0x07});
  EXPECT_EQ(hexRepToBin("abCD"), (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(hexRepToBin("0AFF"), (Bytes{0x0A, 0xFF}));
  EXPECT_EQ(hexRepToBin("123"), (Bytes{0x12, 0x03}));
  // Any character that is not a hex digit throws, including spaces, a separator, a sign and the 0x
  // prefix.
  for (const char* bad : {"0G", "zz", " 0A", "0A:", "-1", "0x0A"}) {
    EXPECT_EQ(chipErrorOf([&] { hexRepToBin(bad); }), Kind::InvalidDataPassed) << bad;
  }
}

TEST(ByteUtilsTest, IntegersToShortByteForms) {
  EXPECT_EQ(intToBin(255), Bytes{0xFF});
  EXPECT_EQ(intToBin(0), Bytes{0x00});
  // The second argument is a width in hex digits, rounded up to whole bytes: 4 gives two bytes, so
  // 255 becomes 00 FF, and 3 also gives two bytes.
  EXPECT_EQ(intToBin(255, 4), (Bytes{0x00, 0xFF}));
  EXPECT_EQ(intToBin(4660, 4), (Bytes{0x12, 0x34}));
  EXPECT_EQ(intToBin(0xFFFF, 3), (Bytes{0xFF, 0xFF}));
  // Values that do not fit the width throw, as do negatives: 256 needs three digits and 0x10000
  // needs five.
  for (auto outOfRange : {std::pair<int64_t, int>{256, 2}, {-1, 2}, {0x10000, 4}, {-1, 4}}) {
    EXPECT_EQ(chipErrorOf([&] { intToBin(outOfRange.first, outOfRange.second); }), Kind::InvalidDataPassed)
        << outOfRange.first;
  }
}

TEST(ByteUtilsTest, IntegersFromBytes) {
  EXPECT_EQ(binToHex(uint8_t{0xFF}), 255);
  // Nine bytes are accepted when the extra leading byte is zero, since the value still fits in 64
  // bits.
  EXPECT_EQ(binToHex(Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}), 1u);
  EXPECT_EQ(binToHex(Bytes{0x01, 0x02}), 258u);
  EXPECT_EQ(binToHex(Bytes(8, 0xFF)), std::numeric_limits<uint64_t>::max());
  // binToInt is signed, so its largest accepted input is 7F followed by seven FF.
  EXPECT_EQ(binToInt(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), std::numeric_limits<int64_t>::max());
  Bytes data{0xAA, 0x01, 0x02, 0xBB};
  // It also reads a view of part of a buffer: the middle bytes 01 02 give 258.
  EXPECT_EQ(binToInt(ByteView(data).subspan(1, 2)), 258);

  EXPECT_EQ(chipErrorOf([] { binToHex(Bytes{}); }), Kind::InvalidDataPassed);
  EXPECT_EQ(chipErrorOf([] { binToInt(Bytes{}); }), Kind::InvalidDataPassed);
  // A nonzero ninth byte overflows 64 bits, and a leading 0x80 overflows the signed range, so both
  // throw.
  EXPECT_EQ(chipErrorOf([] { binToHex(Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0}); }), Kind::InvalidDataPassed);
  EXPECT_EQ(chipErrorOf([] { binToInt(Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}); }), Kind::InvalidDataPassed);
}

TEST(ByteUtilsTest, IntegersToBigEndianBytes) {
  // With true, leading zero bytes are dropped but one byte always remains, so 0 gives 00; with
  // false all 8 bytes are kept.
  EXPECT_EQ(intToBytes(0, true), Bytes{0x00});
  EXPECT_EQ(intToBytes(0, false), Bytes{0x00});
  EXPECT_EQ(intToBytes(256, true), (Bytes{0x01, 0x00}));
  EXPECT_EQ(intToBytes(0x1234, true), (Bytes{0x12, 0x34}));
  EXPECT_EQ(intToBytes(0x1234, false), (Bytes{0, 0, 0, 0, 0, 0, 0x12, 0x34}));
  // -1 has no leading zero byte to drop, so all eight 0xFF remain.
  EXPECT_EQ(intToBytes(-1, true), Bytes(8, 0xFF));
}

TEST(ByteUtilsTest, XorTakesTheLengthOfTheFirst) {
  // Extra bytes of the second input are ignored; a shorter second input throws.
  EXPECT_EQ(xorBytes(Bytes{0x01, 0x02}, Bytes{0xFF, 0xFF, 0xFF}), (Bytes{0xFE, 0xFD}));
  EXPECT_EQ(xorBytes(Bytes{}, Bytes{}), Bytes{});
  EXPECT_EQ(chipErrorOf([] { xorBytes(Bytes{1, 2, 3}, Bytes{1, 2}); }), Kind::InvalidDataPassed);
}

TEST(ByteUtilsTest, RandomBytesHaveTheCountAndVary) {
  EXPECT_TRUE(generateRandomUInt8Array(0).empty());
  std::set<Bytes> seen;
  for (int i = 0; i < 8; ++i) {
    Bytes nonce = generateRandomUInt8Array(8);
    EXPECT_EQ(nonce.size(), 8u);
    seen.insert(nonce);
  }
  EXPECT_EQ(seen.size(), 8u);
  // Every byte value shows up in a large draw: not a narrowed or constant source.
  Bytes many = generateRandomUInt8Array(1 << 16);
  std::set<uint8_t> values(many.begin(), many.end());
  EXPECT_EQ(values.size(), 256u);
}

TEST(ByteUtilsTest, PaddingMethodTwo) {
  Bytes eight(8, 0x11);
  Bytes padded = pad(eight, 8);
  ASSERT_EQ(padded.size(), 16u);
  // A full block still gets a whole block of padding, so 8 bytes grow to 16.
  EXPECT_EQ(Bytes(padded.begin() + 8, padded.end()), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
  Bytes empty16 = pad(Bytes{}, 16);
  EXPECT_EQ(empty16.size(), 16u);
  EXPECT_EQ(empty16[0], 0x80);
  EXPECT_EQ(pad(Bytes{0x01, 0x1E}, 8), (Bytes{0x01, 0x1E, 0x80, 0, 0, 0, 0, 0}));
  // Seven bytes need just the marker to fill the block.
  EXPECT_EQ(pad(Bytes(7, 0x00), 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}));
  // A block size of 0 throws.
  EXPECT_EQ(chipErrorOf([] { pad(Bytes{1}, 0); }), Kind::InvalidDataPassed);
}

TEST(ByteUtilsTest, Unpadding) {
  EXPECT_EQ(unpad(Bytes{0x01, 0x02, 0x80, 0x00, 0x00}), (Bytes{0x01, 0x02}));
  EXPECT_EQ(unpad(Bytes{0x01, 0x02, 0x80}), (Bytes{0x01, 0x02}));
  // When the last nonzero byte is not 0x80, the input comes back unchanged, trailing zeros
  // included.
  EXPECT_EQ(unpad(Bytes{0x01, 0x02, 0x03}), (Bytes{0x01, 0x02, 0x03}));
  EXPECT_EQ(unpad(Bytes{0x01, 0x00, 0x00}), (Bytes{0x01, 0x00, 0x00}));
  EXPECT_EQ(unpad(Bytes{0x80}), Bytes{});
  // Only the last marker is removed: a 0x80 inside the data survives the round trip.
  EXPECT_EQ(unpad(pad(Bytes{0xAB, 0x80}, 8)), (Bytes{0xAB, 0x80}));
}

// Scanning back over zeros must stop at the start: empty or all-zero input is refused.
TEST(ByteUtilsTest, UnpaddingRefusesInputWithoutANonZeroByte) {
  EXPECT_EQ(chipErrorOf([] { unpad(Bytes{}); }), Kind::InvalidDataPassed);
  EXPECT_EQ(chipErrorOf([] { unpad(Bytes(16, 0x00)); }), Kind::InvalidDataPassed);
}

}  // namespace
}  // namespace Quellora
