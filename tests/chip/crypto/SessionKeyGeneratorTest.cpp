/*
 * Tests SecureMessagingSessionKeyGenerator's key derivation: the digest of seed, optional nonce
 * and a 4-byte mode counter, cut to the key length. The BAC path is checked against ICAO
 * worked-example keys, which then reproduce that example's mutual authentication. The named-cipher
 * path is checked for the digest and cut that each name and bit length select, and for the error
 * kind and text of each refused combination. hex, join and first build the expected values
 * directly from the hash functions.
 */
#include "chip/crypto/SecureMessagingSessionKeyGenerator.h"

#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/Mac.h"

namespace Quellora {
namespace {

using SMSMode = SecureMessagingSessionKeyGenerator::SMSMode;
using Kind = ZUDIvevaravIrarazError::Kind;

Bytes hex(std::string_view text) { return hexRepToBin(text); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the leading count bytes; count must not exceed the size.
Bytes first(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)); }

// DES keys compared without their parity bits.
Bytes withoutParity(Bytes key) {
  // Clearing the low bit of each byte removes the DES parity bit, so keys that differ only in
  // parity compare equal.
  for (uint8_t& b : key) b &= 0xFE;
  return key;
}

// Appended after the seed (and the nonce, if any) before hashing. The last byte of each equals the
// raw value of its mode: 1 enc, 2 mac, 3 PACE.
const Bytes kCounterEnc{0, 0, 0, 1};
const Bytes kCounterMac{0, 0, 0, 2};
const Bytes kCounterPace{0, 0, 0, 3};

// ICAO Doc 9303 Part 11, appendix D (BAC worked example): key seeds and the
// published keys after parity adjustment.
struct IcaoRow {
  const char* what;
  const char* seed;
  SMSMode mode;
  const char* adjustedKey;
};

// The two K rows share one seed and the two KS rows another; only the mode differs within each
// pair.
const IcaoRow kIcao[] = {
    {"K_enc", "239AB9CB282DAF66231DC5A4DF6BFBAE", SMSMode::ENC_MODE, "AB94FDECF2674FDFB9B391F85D7F76F2"},
    {"K_mac", "239AB9CB282DAF66231DC5A4DF6BFBAE", SMSMode::MAC_MODE, "7962D9ECE03D1ACD4C76089DCE131543"},
    {"KS_enc", "0036D272F5C350ACAC50C3F572D23600", SMSMode::ENC_MODE, "979EC13B1CBFE9DCD01AB0FED307EAE5"},
    {"KS_mac", "0036D272F5C350ACAC50C3F572D23600", SMSMode::MAC_MODE, "F1CB1F1FB5ADF208806B89DC579DC1F8"},
};

// deriveKey without a cipher name gives 24 bytes. The first 16 are the SHA-1 digest of
// seed||counter, and the last 8 repeat the first 8, giving a K1 K2 K1 key.
TEST(SessionKeyGeneratorTest, BacKeysOfTheIcaoWorkedExample) {
  SecureMessagingSessionKeyGenerator generator;
  for (const IcaoRow& row : kIcao) {
    SCOPED_TRACE(row.what);
    Bytes key = generator.deriveKey(hex(row.seed), row.mode);
    ASSERT_EQ(key.size(), 24u);
    EXPECT_EQ(withoutParity(first(key, 16)), withoutParity(hex(row.adjustedKey)));
    EXPECT_EQ(Bytes(key.begin() + 16, key.end()), first(key, 8));
    Bytes counter = row.mode == SMSMode::ENC_MODE ? kCounterEnc : kCounterMac;
    EXPECT_EQ(first(key, 16), first(calcSHA1Hash(join({hex(row.seed), counter})), 16));
  }
  // Parity bits are left as the digest gives them.
  EXPECT_EQ(binToHexRep(generator.deriveKey(hex(kIcao[0].seed), SMSMode::ENC_MODE)),
            "AB94FCEDF2664EDFB9B291F85D7F77F2AB94FCEDF2664EDF");
}

TEST(SessionKeyGeneratorTest, DerivedBacKeysRunTheWorkedExampleMutualAuthentication) {
  SecureMessagingSessionKeyGenerator generator;
  Bytes seed = hex(kIcao[0].seed);
  Bytes kEnc = generator.deriveKey(seed, SMSMode::ENC_MODE);
  Bytes kMac = generator.deriveKey(seed, SMSMode::MAC_MODE);
  Bytes s = hex("781723860C06C2264608F919887022120B795240CB7049B01C19B33E32804F0B");
  // Zero IV: the 32-byte S gives a 32-byte cryptogram. The key is still unadjusted, which DES
  // tolerates because it ignores parity bits.
  Bytes eIfd = tripleDESEncrypt(kEnc, s, Bytes(8, 0x00));
  EXPECT_EQ(eIfd, hex("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2"));
  // The cryptogram is padded to a multiple of 8, and desMAC with the MAC key gives the 8-byte
  // value.
  EXPECT_EQ(desMAC(kMac, pad(eIfd, 8)), hex("5F1448EEA8AD90A7"));
}

// Plain AES or AES-128 at 128 bits use SHA-1 cut to 16 bytes. 192 or 256 bits, or an AES-192 or
// AES-256 name at any length, use SHA-256, cut to 24, kept whole or cut to 16.
TEST(SessionKeyGeneratorTest, CipherNameAndLengthPickDigestAndCut) {
  SecureMessagingSessionKeyGenerator generator;
  Bytes seed = hex("0102030405060708090A0B0C0D0E0F10");
  Bytes sha1 = calcSHA1Hash(join({seed, kCounterEnc}));
  Bytes sha256 = calcSHA256Hash(join({seed, kCounterEnc}));
  struct Row {
    const char* name;
    int64_t bits;
    Bytes expected;
  };
  const Row rows[] = {
      {"AES", 128, first(sha1, 16)},      {"AES", 192, first(sha256, 24)},    {"AES", 256, sha256},
      {"AES-128", 128, first(sha1, 16)},  {"AES-192", 192, first(sha256, 24)}, {"AES-256", 256, sha256},
      {"AES-192", 128, first(sha256, 16)}, {"AES-256", 128, first(sha256, 16)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(generator.deriveKey(seed, row.name, row.bits, SMSMode::ENC_MODE), row.expected)
        << row.name << " " << row.bits;
  }
  // DESede gives the same key whether 112 or 128 bits are asked for.
  EXPECT_EQ(generator.deriveKey(seed, "DESede", 112, SMSMode::ENC_MODE),
            generator.deriveKey(seed, "DESede", 128, SMSMode::ENC_MODE));
}

TEST(SessionKeyGeneratorTest, PaceModeNonceAndKeyReference) {
  SecureMessagingSessionKeyGenerator generator;
  Bytes seed = calcSHA1Hash(Bytes{'T', '2', '2', '0', '0', '0', '1', '2', '9'});
  Bytes nonce = hex("A1B2C3D4");
  // In PACE mode the counter is 3, and key reference 0x01 or 0x02 gives the same key.
  EXPECT_EQ(generator.deriveKey(seed, "AES", 128, std::nullopt, SMSMode::PACE_MODE, 0x01),
            first(calcSHA1Hash(join({seed, kCounterPace})), 16));
  EXPECT_EQ(generator.deriveKey(seed, "AES", 128, std::nullopt, SMSMode::PACE_MODE, 0x01),
            generator.deriveKey(seed, "AES", 128, std::nullopt, SMSMode::PACE_MODE, 0x02));
  // A nonce goes between the seed and the counter.
  EXPECT_EQ(generator.deriveKey(seed, "AES", 256, nonce, SMSMode::MAC_MODE),
            calcSHA256Hash(join({seed, nonce, kCounterMac})));
  // An empty nonce gives the same key as no nonce.
  EXPECT_EQ(generator.deriveKey(seed, "AES", 128, Bytes{}, SMSMode::ENC_MODE),
            generator.deriveKey(seed, "AES", 128, SMSMode::ENC_MODE));
}

// Names are case-sensitive, so "aes" and "desede" are refused. Unknown names and unusable lengths
// get the generic text, and known names with a wrong length get a cipher-specific text. Every
// refusal throws InvalidDataPassed with the text in value().
TEST(SessionKeyGeneratorTest, RefusedCombinationsAndTheirTexts) {
  SecureMessagingSessionKeyGenerator generator;
  Bytes seed(16, 0x33);
  struct Row {
    const char* name;
    int64_t bits;
    const char* value;
  };
  const Row rows[] = {
      {"aes", 128, "Invalid data passed - Unsupported cipher algorithm or key length"},
      {"desede", 128, "Invalid data passed - Unsupported cipher algorithm or key length"},
      {"3DES", 128, "Invalid data passed - Unsupported cipher algorithm or key length"},
      {"AES", 64, "Invalid data passed - Unsupported cipher algorithm or key length"},
      {"", 128, "Invalid data passed - Unsupported cipher algorithm or key length"},
      {"DESede", 192, "Invalid data passed - Can only use DESede with 128-but key length"},
      {"AES-256", 64, "Invalid data passed - Can only use AES with 128-bit, 192-bit key or 256-bit length"},
  };
  for (const Row& row : rows) {
    try {
      generator.deriveKey(seed, row.name, row.bits, SMSMode::ENC_MODE);
      // Reached only if no exception was thrown.
      ADD_FAILURE() << row.name << " " << row.bits;
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::InvalidDataPassed);
      EXPECT_EQ(e.value(), row.value);
    }
  }
}

// SHA-1 gives 20 bytes: AES-128 by name cannot yield a 24- or 32-byte key.
TEST(SessionKeyGeneratorTest, KeysLongerThanTheDigestAreRefused) {
  // Both lengths throw InvalidDataPassed; the text is not checked here.
  SecureMessagingSessionKeyGenerator generator;
  for (int64_t bits : {192, 256}) {
    try {
      generator.deriveKey(Bytes(16, 0x01), "AES-128", bits, SMSMode::ENC_MODE);
      ADD_FAILURE() << bits;
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::InvalidDataPassed);
    }
  }
}

// An explicit -128 or -192 suffix decides over the bit length. AES-128 at 256 bits still picks
// SHA1, AES-192 at 1 bit picks SHA256, and plain AES follows the length.
TEST(SessionKeyGeneratorTest, DigestChoice) {
  SecureMessagingSessionKeyGenerator generator;
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("DESede", 0), "SHA1");
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("AES-128", 256), "SHA1");
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("AES", 128), "SHA1");
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("AES-192", 1), "SHA256");
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("AES", 192), "SHA256");
  EXPECT_EQ(generator.inferDigestAlgorithmFromCipherAlgorithmForKeyDerivation("AES", 256), "SHA256");
}

// Elements are joined before hashing, so an empty element adds nothing and an empty list hashes
// empty input.
TEST(SessionKeyGeneratorTest, GetHashJoinsElements) {
  SecureMessagingSessionKeyGenerator generator;
  Bytes a{'a'};
  Bytes b{'b'};
  EXPECT_EQ(generator.getHash("SHA512", {a, b}), calcSHA512Hash(Bytes{'a', 'b'}));
  EXPECT_EQ(generator.getHash("sha384", {a, Bytes{}, b}), calcSHA384Hash(Bytes{'a', 'b'}));
  EXPECT_EQ(generator.getHash("Sha1", {}), calcSHA1Hash(Bytes{}));
  // Digest names match case-insensitively for SHA1, SHA384 and SHA512. sha224, md5 and the
  // hyphenated SHA-256 throw InvalidHashAlgorithmSpecified.
  for (const char* name : {"sha224", "md5", "SHA-256"}) {
    try {
      generator.getHash(name, {a});
      ADD_FAILURE() << name;
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), Kind::InvalidHashAlgorithmSpecified) << name;
    }
  }
}

TEST(SessionKeyGeneratorTest, ModeRawValues) {
  // Raw values run from 1 to 3, and fromRawValue gives no value for 0 or 4.
  EXPECT_EQ(rawValue(SMSMode::ENC_MODE), 1);
  EXPECT_EQ(rawValue(SMSMode::MAC_MODE), 2);
  EXPECT_EQ(rawValue(SMSMode::PACE_MODE), 3);
  EXPECT_EQ(fromRawValue<SMSMode>(3), SMSMode::PACE_MODE);
  EXPECT_FALSE(fromRawValue<SMSMode>(0).has_value());
  EXPECT_FALSE(fromRawValue<SMSMode>(4).has_value());
  EXPECT_EQ(SecureMessagingSessionKeyGenerator::NO_PACE_KEY_REFERENCE, 0x00);
}

}  // namespace
}  // namespace Quellora
