/*
 * Tests the DES retail MAC and the MAC dispatcher against the ICAO worked example and against
 * chains of single DES-ECB calls. The helpers e and d encrypt or decrypt one block with DES-ECB
 * and a zero IV, which restates the MAC's final step. Other tests pin which key and data bytes
 * count, what short keys give, AES CMAC through the dispatcher, and the debug trace. desMAC writes
 * that trace to the passportReader log category, with private data shown or hidden.
 */
#include "chip/crypto/Mac.h"

#include <gtest/gtest.h>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "testing/support/LogCapture.h"

namespace Quellora {
namespace {

Bytes hex(std::string_view text) { return hexRepToBin(text); }

// Serves as the zero IV for every DES call, and as the chaining value when the message is empty.
const Bytes kZeroBlock(8, 0x00);

// DES-ECB helpers for the ISO/IEC 9797-1 definitions.
Bytes e(const Bytes& key, const Bytes& block) { return DESEncrypt(key, block, kZeroBlock, kCCOptionECBMode); }
Bytes d(const Bytes& key, const Bytes& block) { return DESDecrypt(key, block, kZeroBlock, kCCOptionECBMode); }

// ICAO Doc 9303 Part 11, BAC and secure-messaging worked example: retail MACs
// (ISO/IEC 9797-1 MAC algorithm 3) over padded data.
struct RetailRow {
  const char* what;
  const char* key;
  const char* paddedData;
  const char* mac;
};

// Each key is a 16-byte pair of DES keys. The data already ends in 80 00 padding, because desMAC
// uses whole blocks only.
const RetailRow kIcaoExample[] = {
    {"M.IFD over E.IFD", "7962D9ECE03D1ACD4C76089DCE131543",
     "72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F28000000000000000", "5F1448EEA8AD90A7"},
    {"M.IC over E.IC", "7962D9ECE03D1ACD4C76089DCE131543",
     "46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F8000000000000000", "2F2D235D074D7449"},
    {"SELECT EF.COM command", "F1CB1F1FB5ADF208806B89DC579DC1F8",
     "887022120C06C2270CA4020C800000008709016375432908C044F68000000000", "BF8B92D635FF24F8"},
    {"SELECT EF.COM response", "F1CB1F1FB5ADF208806B89DC579DC1F8", "887022120C06C2289902900080000000",
     "FA855A5D4C50A8ED"},
};

TEST(MacTest, RetailMacOfTheIcaoWorkedExample) {
  for (const RetailRow& row : kIcaoExample) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(desMAC(hex(row.key), hex(row.paddedData)), hex(row.mac));
    // Selecting DES in mac gives the same 8 bytes as desMAC.
    EXPECT_EQ(mac(SecureMessagingSupportedAlgorithms::DES, hex(row.key), hex(row.paddedData)), hex(row.mac));
  }
}

TEST(MacTest, OneBlockFollowsTheOutputTransformation) {
  Bytes key = hex("0123456789ABCDEFFEDCBA9876543210");
  Bytes k1 = hex("0123456789ABCDEF");
  Bytes k2 = hex("FEDCBA9876543210");
  Bytes m = hex("1122334455667788");
  // For one block, the CBC step and the output transformation reduce to encrypt with k1, decrypt
  // with k2, then encrypt with k1.
  EXPECT_EQ(desMAC(key, m), e(k1, d(k2, e(k1, m))));
  // With an empty message only the output transformation runs, on the zero block.
  EXPECT_EQ(desMAC(key, Bytes{}), e(k1, d(k2, kZeroBlock)));
}

TEST(MacTest, EqualKeyHalvesGiveThePlainCbcMac) {
  // With equal halves, d(k2, e(k1, x)) gives back x. The MAC is then just the last block of
  // single-DES CBC with a zero IV.
  Bytes k = hex("133457799BBCDFF1");
  Bytes key = k;
  key.insert(key.end(), k.begin(), k.end());
  Bytes message = hex("00112233445566778899AABBCCDDEEFF");
  Bytes cbc = DESEncrypt(k, message, kZeroBlock);
  EXPECT_EQ(desMAC(key, message), Bytes(cbc.end() - 8, cbc.end()));
}

TEST(MacTest, OnlyWholeBlocksAndTheFirstSixteenKeyBytesCount) {
  Bytes key = hex("7962D9ECE03D1ACD4C76089DCE131543");
  Bytes twelve = hex("0102030405060708090A0B0C");
  // Twelve bytes give the same MAC as their first eight, because the trailing 4-byte partial block
  // is dropped.
  EXPECT_EQ(desMAC(key, twelve), desMAC(key, Bytes(twelve.begin(), twelve.begin() + 8)));
  Bytes longKey = key;
  longKey.insert(longKey.end(), key.begin(), key.begin() + 8);
  // A 24-byte key gives the same MAC as its first 16 bytes.
  EXPECT_EQ(desMAC(longKey, twelve), desMAC(key, twelve));
}

TEST(MacTest, ShortKeysGiveAnEmptyResult) {
  // 15 bytes is one short of two DES keys. A key that short gives an empty result rather than an
  // error.
  EXPECT_TRUE(desMAC(Bytes(15, 0x01), Bytes(8, 0x00)).empty());
  EXPECT_TRUE(desMAC(Bytes{}, Bytes(8, 0x00)).empty());
}

TEST(MacTest, AesSelectionReturnsTheFullCmac) {
  Bytes key = hex("2B7E151628AED2A6ABF7158809CF4F3C");
  Bytes message = hex("6BC1BEE22E409F96E93D7E117393172A");
  Bytes full = hex("070A16B46B4D4144F79BDD9DD04A287C");
  EXPECT_EQ(aesMAC(key, message), full);
  EXPECT_EQ(mac(SecureMessagingSupportedAlgorithms::AES, key, message), full);
  // For AES the dispatcher keeps all 16 CMAC bytes. A DES result stays at 8 bytes, and a 10-byte
  // AES key gives an empty result.
  EXPECT_EQ(mac(SecureMessagingSupportedAlgorithms::DES, Bytes(16, 0x01), Bytes(8, 0x00)).size(), 8u);
  EXPECT_TRUE(mac(SecureMessagingSupportedAlgorithms::AES, Bytes(10, 0x01), message).empty());
}

// Even with private data shown, the debug trace holds the chaining values but
// never the key halves: only their length.
TEST(MacTest, DebugTraceNeverHoldsKeyMaterial) {
  // The response row has 16 bytes of data, which is two blocks.
  const RetailRow& row = kIcaoExample[3];
  Bytes key = hex(row.key);
  testing::LogCapture capture;
  ChipLogger::setPrivateDataVisible(true);
  Bytes result = desMAC(key, hex(row.paddedData));
  ChipLogger::setPrivateDataVisible(false);

  auto lines = capture.messages("passportReader");
  // The count is a header line, one x and one y line per block for two blocks, then y, the two
  // key-length lines, b and a: 1 + 2×2 + 5 = 10.
  ASSERT_EQ(lines.size(), 2u * 2 + 6);
  EXPECT_EQ(lines[0], "Calc mac");
  EXPECT_EQ(lines[1], "x0: 887022120C06C228");
  EXPECT_EQ(lines[2].rfind("y0: ", 0), 0u);
  EXPECT_EQ(lines[3], "x1: 9902900080000000");
  // y repeats the last per-block y value, after its 4-character prefix "y1: ".
  EXPECT_EQ(lines[5], "y: " + lines[4].substr(4));
  EXPECT_EQ(lines[6], "bkey length: 8");
  EXPECT_EQ(lines[7], "akey length: 8");
  EXPECT_EQ(lines[8].rfind("b: ", 0), 0u);
  EXPECT_EQ(lines[9], "a: " + binToHexRep(result));
  for (const std::string& line : lines) {
    // Neither 8-byte key half may appear as hex in any line.
    EXPECT_EQ(line.find(binToHexRep(Bytes(key.begin(), key.begin() + 8))), std::string::npos) << line;
    EXPECT_EQ(line.find(binToHexRep(Bytes(key.begin() + 8, key.end()))), std::string::npos) << line;
  }
}

TEST(MacTest, DebugTraceIsRedactedByDefault) {
  testing::LogCapture capture;
  desMAC(hex(kIcaoExample[3].key), hex(kIcaoExample[3].paddedData));
  auto lines = capture.messages("passportReader");
  // The line count is unchanged when data is hidden. Both the block index and the value become
  // <private>.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "x<private>: <private>");
  EXPECT_EQ(lines[9], "a: <private>");
}

}  // namespace
}  // namespace Quellora
