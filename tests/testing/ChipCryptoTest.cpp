/*
 * Checks ChipCrypto against fixed expectations: AES-CMAC against the published vectors in the
 * table, padding against hand-built byte strings, and key derivation against digests the test
 * computes itself from the same seed and counter. Every test calls only static ChipCrypto
 * functions and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HexBytes.h"
#include "testing/virtual_chip/ChipCrypto.h"

namespace Quellora::testing {
namespace {

// One CMAC example as hex text, where the key's length decides the AES key size and an empty
// message is a case of its own.
struct CmacVector {
  const char* key;
  const char* message;
  const char* mac;
};

// RFC 4493 (AES-128) and NIST SP 800-38B examples (AES-192, AES-256).
const CmacVector kCmacVectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "", "bb1d6929e95937287fa37d129b756746"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "070a16b46b4d4144f79bdd9dd04a287c"},
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411",
     "dfa66747de9ae63030ca32611497c827"},
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411"
     "e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "51f0bebf7e3b9d92fc49741779363cfe"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "", "d17ddf46adaacde531cac483de7a9367"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "", "028962f61b7bf89efc6b551f4667d983"},
};

TEST(ChipCrypto, AesCmacMatchesThePublishedExamples) {
  for (const auto& v : kCmacVectors) {
    // The streamed key and message name the failing vector, and the loop goes on to check the rest
    // after a mismatch.
    EXPECT_EQ(ChipCrypto::aesCmac(hexBytes(v.key), hexBytes(v.message)), hexBytes(v.mac)) << v.key << " " << v.message;
  }
}

TEST(ChipCrypto, PaddingAlwaysAddsAndRemovesTheMarker) {
  // Padding appends one marker byte and then zeros up to the next multiple of the block size, so 2
  // bytes become 8.
  EXPECT_EQ(hexText(ChipCrypto::pad(hexBytes("0102"), 8)), "0102800000000000");
  // An input that already fills a block still gets a whole extra block, so 8 bytes become 16.
  EXPECT_EQ(hexText(ChipCrypto::pad(hexBytes("0102030405060708"), 8)), "01020304050607088000000000000000");
  EXPECT_EQ(ChipCrypto::unpad(hexBytes("0102800000000000")), hexBytes("0102"));
  // Without a marker before the trailing zeros, and likewise on empty input, unpad yields nothing
  // that tests true.
  EXPECT_FALSE(ChipCrypto::unpad(hexBytes("0102000000000000")));
  EXPECT_FALSE(ChipCrypto::unpad({}));
}

TEST(ChipCrypto, DerivedKeysTakeTheDigestOfSeedAndCounter) {
  const Bytes seed(16, 0x11);
  Bytes input = seed;
  // The counter follows the seed as four big-endian bytes, here 1 as 00 00 00 01.
  input.insert(input.end(), {0x00, 0x00, 0x00, 0x01});
  const Bytes sha1 = ChipCrypto::sha1(input);
  const Bytes sha256 = ChipCrypto::sha256(input);

  Bytes tripleDes = ChipCrypto::deriveKey(seed, 1, CipherFamily::tripleDes, 128);
  // The expected 24-byte triple DES key is the first 16 digest bytes followed by the first 8
  // again, written over bytes 16 to 23.
  Bytes k1k2k1(sha1.begin(), sha1.begin() + 24);
  std::copy(sha1.begin(), sha1.begin() + 8, k1k2k1.begin() + 16);
  EXPECT_EQ(tripleDes, k1k2k1);
  // AES-128 takes SHA-1 cut to 16 bytes, while 192 and 256 bits take SHA-256 cut to 24 bytes or
  // used whole.
  EXPECT_EQ(ChipCrypto::deriveKey(seed, 1, CipherFamily::aes, 128), Bytes(sha1.begin(), sha1.begin() + 16));
  EXPECT_EQ(ChipCrypto::deriveKey(seed, 1, CipherFamily::aes, 192), Bytes(sha256.begin(), sha256.begin() + 24));
  EXPECT_EQ(ChipCrypto::deriveKey(seed, 1, CipherFamily::aes, 256), sha256);
  // A different counter must give a different key, which shows the counter really enters the
  // digest.
  EXPECT_NE(ChipCrypto::deriveKey(seed, 2, CipherFamily::aes, 256), sha256);
}

}  // namespace
}  // namespace Quellora::testing
