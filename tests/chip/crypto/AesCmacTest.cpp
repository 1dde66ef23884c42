/*
 * Tests OpenSSLUtils::generateAESCMAC against published AES-CMAC vectors for 128-, 192- and
 * 256-bit keys and pins down its edges. The result is 16 bytes for any message length, and the
 * message is not padded before use. Key lengths other than 16, 24 and 32 bytes give an empty
 * result. Each call writes one debug line with the output buffer in the openSSL category.
 */
#include <gtest/gtest.h>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "testing/support/LogCapture.h"

namespace Quellora {
namespace {

Bytes hex(std::string_view text) { return hexRepToBin(text); }

// Each vector MACs a prefix of these 64 bytes.
const Bytes kMessage = hex(
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710");

struct CmacRow {
  const char* source;
  Bytes key;
  size_t length;  // bytes of kMessage
  Bytes mac;
};

const Bytes kKey128 = hex("2B7E151628AED2A6ABF7158809CF4F3C");
const Bytes kKey192 = hex("8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B");
const Bytes kKey256 = hex("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4");

// Lengths 0, 16, 40 and 64 cover an empty message, one whole block, two and a half blocks and four
// whole blocks, so both a complete and an incomplete last block are exercised.
const CmacRow kRows[] = {
    {"RFC 4493 example 1", kKey128, 0, hex("BB1D6929E95937287FA37D129B756746")},
    {"RFC 4493 example 2", kKey128, 16, hex("070A16B46B4D4144F79BDD9DD04A287C")},
    {"RFC 4493 example 3", kKey128, 40, hex("DFA66747DE9AE63030CA32611497C827")},
    {"RFC 4493 example 4", kKey128, 64, hex("51F0BEBF7E3B9D92FC49741779363CFE")},
    {"SP 800-38B AES-192 Mlen 0", kKey192, 0, hex("D17DDF46ADAACDE531CAC483DE7A9367")},
    {"SP 800-38B AES-192 Mlen 128", kKey192, 16, hex("9E99A7BF31E710900662F65E617C5184")},
    {"SP 800-38B AES-192 Mlen 320", kKey192, 40, hex("8A1DE5BE2EB31AAD089A82E6EE908B0E")},
    {"SP 800-38B AES-192 Mlen 512", kKey192, 64, hex("A1D5DF0EED790F794D77589659F39A11")},
    {"SP 800-38B AES-256 Mlen 0", kKey256, 0, hex("028962F61B7BF89EFC6B551F4667D983")},
    {"SP 800-38B AES-256 Mlen 128", kKey256, 16, hex("28A7023F452E8F82BD4BF28D8C37C35C")},
    {"SP 800-38B AES-256 Mlen 320", kKey256, 40, hex("AAF3D8F1DE5640C232F5B169B9C911E6")},
    {"SP 800-38B AES-256 Mlen 512", kKey256, 64, hex("E1992190549F6ED5696A2C056C315410")},
};

TEST(AesCmacTest, PublishedVectors) {
  for (const CmacRow& row : kRows) {
    SCOPED_TRACE(row.source);
    // The cast keeps the iterator arithmetic in the signed difference type.
    Bytes message(kMessage.begin(), kMessage.begin() + static_cast<std::ptrdiff_t>(row.length));
    EXPECT_EQ(OpenSSLUtils::generateAESCMAC(row.key, message), row.mac);
  }
}

TEST(AesCmacTest, AlwaysSixteenBytesForValidKeys) {
  for (const Bytes& key : {kKey128, kKey192, kKey256}) {
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 64u, 1000u}) {
      EXPECT_EQ(OpenSSLUtils::generateAESCMAC(key, Bytes(length, 0xA5)).size(), 16u);
    }
  }
}

TEST(AesCmacTest, MessageIsUsedAsGiven) {
  // pad turns the two bytes into a 16-byte block ending in 0x80 and zeros; the two MACs differing
  // shows that generateAESCMAC does not treat that block as the same message as the two bytes
  // alone.
  Bytes padded = pad(Bytes{0x01, 0x02}, 16);
  EXPECT_NE(OpenSSLUtils::generateAESCMAC(kKey128, padded), OpenSSLUtils::generateAESCMAC(kKey128, Bytes{0x01, 0x02}));
}

TEST(AesCmacTest, OtherKeyLengthsGiveAnEmptyResult) {
  for (size_t length : {0u, 8u, 15u, 17u, 23u, 25u, 31u, 33u}) {
    EXPECT_TRUE(OpenSSLUtils::generateAESCMAC(Bytes(length, 0x01), kMessage).empty()) << length;
  }
}

TEST(AesCmacTest, DebugLineShowsTheWholeOutputBuffer) {
  testing::LogCapture capture;
  // The visibility flag is global, so it is set back before any assertion can end the test.
  ChipLogger::setPrivateDataVisible(true);
  OpenSSLUtils::generateAESCMAC(kKey128, Bytes{});
  OpenSSLUtils::generateAESCMAC(Bytes(5, 0), Bytes{});
  ChipLogger::setPrivateDataVisible(false);
  auto lines = capture.messages("openSSL");
  ASSERT_EQ(lines.size(), 2u);
  // The logged buffer holds 32 bytes: the 16-byte MAC of the empty message followed by 16 zero
  // bytes, shown as 32 zero digits.
  EXPECT_EQ(lines[0], "aesMac - mac - BB1D6929E95937287FA37D129B756746" + std::string(32, '0'));
  // A 5-byte key fails, yet the line is still written, with the whole buffer left at zero.
  EXPECT_EQ(lines[1], "aesMac - mac - " + std::string(64, '0'));
}

}  // namespace
}  // namespace Quellora
