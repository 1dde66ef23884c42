/*
 * Tests SessionCrypto, which holds a session's encryption and MAC keys, against the one-shot
 * cipher and MAC functions. SessionCrypto::make returns null for keys of an unfitting length. A
 * made object offers encrypt, decrypt, encryptBlocks and mac, either returning new Bytes or
 * writing into a buffer the caller keeps. retailMacByBlocks rebuilds the DES retail MAC
 * independently as the reference value, and LogCapture checks what RetailMac logs.
 */
#include "chip/crypto/SessionCrypto.h"

#include <gtest/gtest.h>

#include <random>

#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "testing/support/LogCapture.h"

namespace Quellora {
namespace {

using Algorithm = SecureMessagingSupportedAlgorithms;

Bytes randomBytes(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  // mt19937 yields 32 bits per draw and the cast keeps the low byte. The fixed seed makes every
  // run use the same data.
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// ISO/IEC 9797-1 MAC algorithm 3 block by block with the one-shot DES wrappers.
Bytes retailMacByBlocks(const Bytes& key, const Bytes& message) {
  // K1 is the first 8 key bytes and K2 the next 8. For a 24-byte key the last 8 bytes are not used
  // here.
  const Bytes k1(key.begin(), key.begin() + 8);
  const Bytes k2(key.begin() + 8, key.begin() + 16);
  Bytes y(8, 0x00);
  // CBC with K1 over whole 8-byte blocks, with y as the chaining value. A trailing part block is
  // skipped, and an empty message leaves y as eight zero bytes.
  for (size_t i = 0; i + 8 <= message.size(); i += 8) {
    y = DESEncrypt(k1, Bytes(message.begin() + static_cast<long>(i), message.begin() + static_cast<long>(i) + 8), y);
  }
  // The last step decrypts with K2 and encrypts with K1 in ECB mode. A 16-byte message therefore
  // takes two CBC steps and then these two.
  return DESEncrypt(k1, DESDecrypt(k2, y, Bytes(8, 0x00), kCCOptionECBMode), Bytes(8, 0x00), kCCOptionECBMode);
}

// Many calls on one object, with changing IVs and lengths, equal the one-shot
// functions: nothing of one call carries over to the next.
TEST(SessionCryptoTest, RepeatedCallsEqualTheOneShotFunctions) {
  std::mt19937 random(18);
  struct Case {
    Algorithm algorithm;
    size_t keySize;
  };
  for (const Case c : {Case{Algorithm::DES, 16}, Case{Algorithm::DES, 24}, Case{Algorithm::AES, 16},
                       Case{Algorithm::AES, 24}, Case{Algorithm::AES, 32}}) {
    SCOPED_TRACE(c.keySize);
    const Bytes ksenc = randomBytes(random, c.keySize);
    const Bytes ksmac = randomBytes(random, c.keySize);
    auto crypto = SessionCrypto::make(c.algorithm, ksenc, ksmac);
    ASSERT_NE(crypto, nullptr);
    // DES uses 8-byte blocks and AES 16. Every message below is whole blocks, so the CBC functions
    // accept it.
    const size_t block = c.algorithm == Algorithm::DES ? 8 : 16;
    Bytes reusedCryptogram;  // output buffers kept from call to call, as secure messaging keeps them
    Bytes reusedMac;
    // The lengths go up and down (3 blocks, then 1, then 17, then 2). An output buffer left longer
    // by an earlier call would therefore show up as a mismatch.
    for (size_t blocks : {0u, 1u, 3u, 1u, 17u, 2u}) {
      const Bytes message = randomBytes(random, blocks * block);
      const Bytes iv = randomBytes(random, block);
      crypto->encrypt(message, iv, reusedCryptogram);
      crypto->mac(message, reusedMac);
      EXPECT_EQ(reusedCryptogram, c.algorithm == Algorithm::DES ? tripleDESEncrypt(ksenc, message, iv)
                                                                : AESEncrypt(ksenc, message, iv));
      EXPECT_EQ(reusedMac, c.algorithm == Algorithm::DES ? retailMacByBlocks(ksmac, message)
                                                         : OpenSSLUtils::generateAESCMAC(ksmac, message));
      if (c.algorithm == Algorithm::DES) {
        EXPECT_EQ(crypto->encrypt(message, iv), tripleDESEncrypt(ksenc, message, iv));
        EXPECT_EQ(crypto->decrypt(message, iv), tripleDESDecrypt(ksenc, message, iv));
        EXPECT_EQ(crypto->mac(message), retailMacByBlocks(ksmac, message));
        // encryptBlocks gives nothing for a DES session.
        EXPECT_TRUE(crypto->encryptBlocks(message).empty());
      } else {
        EXPECT_EQ(crypto->encrypt(message, iv), AESEncrypt(ksenc, message, iv));
        EXPECT_EQ(crypto->decrypt(message, iv), AESDecrypt(ksenc, message, iv));
        EXPECT_EQ(crypto->encryptBlocks(message), AESECBEncrypt(ksenc, message));
        EXPECT_EQ(crypto->mac(message), OpenSSLUtils::generateAESCMAC(ksmac, message));
        const Bytes odd = randomBytes(random, blocks * block + 5);  // CMAC takes any length
        EXPECT_EQ(crypto->mac(odd), OpenSSLUtils::generateAESCMAC(ksmac, odd));
      }
    }
  }
}

// Sizes that fail: for DES, an 8-byte key in either position and a 20-byte encryption key; for
// AES, a 20-byte key in either position. The first test shows DES taking 16 or 24 bytes. RetailMac
// and the DES KeyedMac both refuse 15 bytes.
TEST(SessionCryptoTest, KeysThatDoNotFitGiveNoSession) {
  const Bytes k8(8, 0x11), k16(16, 0x22), k20(20, 0x33);
  EXPECT_EQ(SessionCrypto::make(Algorithm::DES, k8, k16), nullptr);
  EXPECT_EQ(SessionCrypto::make(Algorithm::DES, k16, k8), nullptr);
  EXPECT_EQ(SessionCrypto::make(Algorithm::DES, k20, k16), nullptr);  // as tripleDESEncrypt refuses it
  EXPECT_EQ(SessionCrypto::make(Algorithm::AES, k20, k16), nullptr);
  EXPECT_EQ(SessionCrypto::make(Algorithm::AES, k16, k20), nullptr);
  EXPECT_EQ(RetailMac::make(Bytes(15, 0x01)), nullptr);
  EXPECT_EQ(KeyedMac::make(Algorithm::DES, Bytes(15, 0x01)), nullptr);
  EXPECT_EQ(KeyedMac::make(Algorithm::AES, k20), nullptr);
  EXPECT_NE(KeyedMac::make(Algorithm::AES, k16), nullptr);
}

// A refusal gives an empty result, not an exception. The refused inputs are a 12-byte DES message,
// a 7-byte DES IV, an 8-byte AES IV and 17 bytes for ECB.
TEST(SessionCryptoTest, MessagesOfPartBlocksAndShortIvsAreRefused) {
  auto des = SessionCrypto::make(Algorithm::DES, Bytes(16, 0x01), Bytes(16, 0x02));
  ASSERT_NE(des, nullptr);
  EXPECT_TRUE(des->encrypt(Bytes(12, 0x00), Bytes(8, 0x00)).empty());
  EXPECT_TRUE(des->decrypt(Bytes(8, 0x00), Bytes(7, 0x00)).empty());
  // The retail MAC leaves out a last part block.
  EXPECT_EQ(des->mac(Bytes(12, 0x05)), des->mac(Bytes(8, 0x05)));
  auto aes = SessionCrypto::make(Algorithm::AES, Bytes(16, 0x01), Bytes(16, 0x02));
  ASSERT_NE(aes, nullptr);
  EXPECT_TRUE(aes->encrypt(Bytes(16, 0x00), Bytes(8, 0x00)).empty());
  EXPECT_TRUE(aes->encryptBlocks(Bytes(17, 0x00)).empty());
}

TEST(SessionCryptoTest, RetailMacWritesItsDebugLinesOnlyWhenEnabled) {
  const Bytes key = hexRepToBin("7962D9ECE03D1ACD4C76089DCE131543");
  const Bytes message(16, 0x42);
  auto retail = RetailMac::make(key);
  ASSERT_NE(retail, nullptr);
  {
    // With the capture set to the empty category no records arrive at all.
    testing::LogCapture capture("");
    retail->compute(message);
    EXPECT_TRUE(capture.records().empty());
  }
  // With passportReader captured, one 16-byte compute logs its lines. Key material and
  // intermediate values appear as <private>.
  testing::LogCapture capture("passportReader");
  const Bytes mac = retail->compute(message);
  const auto lines = capture.messages("passportReader");
  ASSERT_EQ(lines.size(), 10u);  // 2 per block and 6
  EXPECT_EQ(lines.front(), "Calc mac");
  EXPECT_EQ(lines[5], "y: <private>");
  EXPECT_EQ(lines[6], "bkey length: <private>");
}

}  // namespace
}  // namespace Quellora
