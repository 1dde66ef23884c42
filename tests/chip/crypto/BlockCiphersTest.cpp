/*
 * Tests the AES, triple-DES and single-DES helpers against published known answers and pins down
 * their edge rules. Each cipher works on whole blocks with no padding. AES uses 16-byte blocks and
 * is shown with 16-, 24- and 32-byte keys; DES and triple DES use 8-byte blocks. tripleDESKey
 * expands a 16-byte key to K1 K2 K1, and single DES uses only the first 8 key bytes. Each failure
 * in the table returns an empty result and writes exactly one error line with the detail shown as
 * <private>; the successes shown write nothing.
 */
#include "chip/crypto/BlockCiphers.h"

#include <gtest/gtest.h>

#include "chip/crypto/ByteUtils.h"
#include "testing/support/LogCapture.h"

namespace Quellora {
namespace {

Bytes hex(std::string_view text) { return hexRepToBin(text); }

// NIST SP 800-38A, appendix F: the four-block plaintext and IV shared by the examples.
const Bytes kPlain = hex(
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710");
// Only the CBC calls take this IV; AESECBEncrypt takes none.
const Bytes kIv = hex("000102030405060708090A0B0C0D0E0F");

struct AesRow {
  const char* name;
  Bytes key;
  Bytes cbc;  // F.2.1, F.2.3, F.2.5
  Bytes ecb;  // F.1.1, F.1.3, F.1.5
};

// Each row gives the CBC and ECB ciphertexts of the same four blocks under one key.
const AesRow kAes[] = {
    {"AES-128", hex("2B7E151628AED2A6ABF7158809CF4F3C"),
     hex("7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"
         "73BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7"),
     hex("3AD77BB40D7A3660A89ECAF32466EF97F5D3D58503B9699DE785895A96FDBAAF"
         "43B1CD7F598ECE23881B00E3ED0306887B0C785E27E8AD3F8223207104725DD4")},
    {"AES-192", hex("8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B"),
     hex("4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A"
         "571B242012FB7AE07FA9BAAC3DF102E008B0E27988598881D920A9E64F5615CD"),
     hex("BD334F1D6E45F25FF712A214571FA5CC974104846D0AD3AD7734ECB3ECEE4EEF"
         "EF7AFD2270E2E60ADCE0BA2FACE6444E9A4B41BA738D6C72FB16691603C18E0E")},
    {"AES-256", hex("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4"),
     hex("F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
         "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B"),
     hex("F3EED1BDB5D2A03C064B5A7E3DB181F8591CCB10D410ED26DC5BA74A31362870"
         "B6ED21B99CA6F4F9F153E7B1BEAFED1D23304B7A39F9F3FF067D8D8F9E24ECC7")},
};

TEST(BlockCiphersTest, AesKnownAnswersOfSp800_38A) {
  for (const AesRow& row : kAes) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AESEncrypt(row.key, kPlain, kIv), row.cbc);
    // Decrypting the CBC row must give back all four blocks, so no padding is stripped on the way
    // out.
    EXPECT_EQ(AESDecrypt(row.key, row.cbc, kIv), kPlain);
    EXPECT_EQ(AESECBEncrypt(row.key, kPlain), row.ecb);
  }
}

// With a zero IV the XOR before the first block changes nothing, so one CBC block equals one ECB
// block.
TEST(BlockCiphersTest, AesEcbOfOneBlockIsCbcWithAZeroIv) {
  const Bytes& key = kAes[0].key;
  Bytes block(kPlain.begin(), kPlain.begin() + 16);
  EXPECT_EQ(AESECBEncrypt(key, block), AESEncrypt(key, block, Bytes(16, 0x00)));
}

// NIST SP 800-67 example: three-key TDEA in ECB over "The qufck brown fox jump";
// one block with a zero IV is the ECB block.
TEST(BlockCiphersTest, ThreeKeyTripleDesOfSp800_67) {
  // 24 bytes: three distinct 8-byte keys used as given.
  Bytes key = hex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  const std::pair<const char*, const char*> blocks[] = {
      {"5468652071756663", "A826FD8CE53B855F"},
      {"6B2062726F776E20", "CCE21C8112256FE6"},
      {"666F78206A756D70", "68D5C05DD9B6B900"},
  };
  for (const auto& [plain, cipher] : blocks) {
    // A zero IV and a single block make CBC equal ECB, so the ECB examples can be checked through
    // the CBC call.
    EXPECT_EQ(tripleDESEncrypt(key, hex(plain), Bytes(8, 0x00)), hex(cipher));
    EXPECT_EQ(tripleDESDecrypt(key, hex(cipher), Bytes(8, 0x00)), hex(plain));
  }
}

TEST(BlockCiphersTest, TwoKeyTripleDesIsK1K2K1) {
  Bytes twoKey = hex("AB94FDECF2674FDFB9B391F85D7F76F2");
  // The 16-byte key with its first 8 bytes appended, which must give the same result as the short
  // form.
  Bytes threeKey = hex("AB94FDECF2674FDFB9B391F85D7F76F2AB94FDECF2674FDF");
  Bytes iv(8, 0x00);
  // ICAO 9303-11 BAC worked example: E.IFD = 3DES-CBC(K_enc, RND.IFD || RND.IC || K.IFD).
  Bytes s = hex("781723860C06C2264608F919887022120B795240CB7049B01C19B33E32804F0B");
  Bytes eIfd = hex("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2");
  // The 32-byte message is four DES blocks chained from the zero IV.
  EXPECT_EQ(tripleDESEncrypt(twoKey, s, iv), eIfd);
  EXPECT_EQ(tripleDESEncrypt(threeKey, s, iv), eIfd);
  EXPECT_EQ(tripleDESDecrypt(twoKey, eIfd, iv), s);
  // The chip's answer decrypts to RND.IC || RND.IFD || K.IC.
  EXPECT_EQ(tripleDESDecrypt(twoKey, hex("46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F"), iv),
            hex("4608F91988702212781723860C06C2260B4F80323EB3191CB04970CB4052790B"));
  // Bytes past the 24th are not used.
  Bytes longer = threeKey;
  // The key is now 28 bytes long.
  longer.insert(longer.end(), {1, 2, 3, 4});
  EXPECT_EQ(tripleDESEncrypt(longer, s, iv), eIfd);
}

TEST(BlockCiphersTest, KeyExpansionsForTripleDes) {
  // Three easily told-apart 8-byte parts, so each expansion shows which part lands where.
  const Bytes k1 = hex("0102030405060708"), k2 = hex("1112131415161718"), k3 = hex("2122232425262728");
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  // 16 bytes become K1 K2 K1, 24 bytes pass unchanged and 32 bytes keep the first 24.
  EXPECT_EQ(tripleDESKey(join({k1, k2})), join({k1, k2, k1}));
  EXPECT_EQ(tripleDESKey(join({k1, k2, k3})), join({k1, k2, k3}));
  EXPECT_EQ(tripleDESKey(join({k1, k2, k3, k1})), join({k1, k2, k3}));
  // The other lengths listed return no key at all, 8 bytes included, so single DES goes through
  // singleDESAsTripleDESKey instead.
  for (size_t size : {0u, 8u, 15u, 17u, 20u, 23u}) EXPECT_FALSE(tripleDESKey(Bytes(size, 0x01))) << size;
  // The 8 bytes at the offset, 0 by default, are repeated three times; offset 8 picks K2.
  EXPECT_EQ(singleDESAsTripleDESKey(join({k1, k2})), join({k1, k1, k1}));
  EXPECT_EQ(singleDESAsTripleDESKey(join({k1, k2}), 8), join({k2, k2, k2}));
  EXPECT_TRUE(singleDESAsTripleDESKey(k1, 1).empty());  // fewer than 8 bytes at the offset
  // An offset past the end also gives an empty key.
  EXPECT_TRUE(singleDESAsTripleDESKey(k1, 9).empty());
}

// FIPS 81 example "Now is the time for all " under 0123456789ABCDEF.
TEST(BlockCiphersTest, SingleDesKnownAnswers) {
  Bytes key = hex("0123456789ABCDEF");
  Bytes plain = hex("4E6F77206973207468652074696D6520666F7220616C6C20");
  Bytes ecb = hex("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53");
  Bytes iv = hex("1234567890ABCDEF");
  Bytes cbc = hex("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
  // The option flag selects ECB; the IV is still passed.
  EXPECT_EQ(DESEncrypt(key, plain, iv, kCCOptionECBMode), ecb);
  EXPECT_EQ(DESDecrypt(key, ecb, iv, kCCOptionECBMode), plain);
  // Leaving out the options gives CBC, the same as passing 0 below.
  EXPECT_EQ(DESEncrypt(key, plain, iv), cbc);
  EXPECT_EQ(DESDecrypt(key, cbc, iv, 0), plain);
  // Only the first 8 key bytes count.
  Bytes longKey = hex("0123456789ABCDEFFEDCBA9876543210");
  EXPECT_EQ(DESEncrypt(longKey, plain, iv, kCCOptionECBMode), ecb);
  // At 24 bytes, a length tripleDESKey accepts, DESEncrypt still runs single DES.
  longKey.insert(longKey.end(), 8, 0x55);
  EXPECT_EQ(DESEncrypt(longKey, plain, iv), cbc);
}

// CBC's first block is the ECB encryption of the plaintext XOR the IV, so both calls must agree.
TEST(BlockCiphersTest, DesCbcStepIsEcbOfTheXorWithTheIv) {
  Bytes key = hex("7962D9ECE03D1ACD");
  Bytes x = hex("0011223344556677");
  Bytes y = hex("8899AABBCCDDEEFF");
  EXPECT_EQ(DESEncrypt(key, x, y), DESEncrypt(key, xorBytes(x, y), Bytes(8, 0x00), kCCOptionECBMode));
}

// Inputs that are whole blocks come back at the same length, so no pad block is added or removed.
TEST(BlockCiphersTest, WholeBlocksKeepTheirLength) {
  Bytes aesKey(16, 0x42);
  // A 16-byte key: single DES uses its first 8 bytes, while triple DES expands it to K1 K2 K1.
  Bytes desKey(16, 0x24);
  for (size_t size : {16u, 32u, 64u}) {
    Bytes message(size, 0x11);
    EXPECT_EQ(AESEncrypt(aesKey, message, Bytes(16, 0)).size(), size);
    EXPECT_EQ(AESDecrypt(aesKey, message, Bytes(16, 0)).size(), size);
    EXPECT_EQ(AESECBEncrypt(aesKey, message).size(), size);
  }
  for (size_t size : {8u, 16u, 32u}) {
    Bytes message(size, 0x11);
    EXPECT_EQ(tripleDESEncrypt(desKey, message, Bytes(8, 0)).size(), size);
    EXPECT_EQ(tripleDESDecrypt(desKey, message, Bytes(8, 0)).size(), size);
    EXPECT_EQ(DESEncrypt(desKey, message, Bytes(8, 0)).size(), size);
    EXPECT_EQ(DESDecrypt(desKey, message, Bytes(8, 0), kCCOptionECBMode).size(), size);
  }
}

struct FailureRow {
  const char* name;
  // Captureless lambdas convert to this plain function pointer.
  Bytes (*call)();
  const char* line;
};

// Each row breaks one rule: a key length the cipher does not take, a message that is not whole
// blocks, an IV shorter than a block, or an unknown option value.
const FailureRow kFailures[] = {
    {"AES key of 20 bytes", [] { return AESEncrypt(Bytes(20, 1), Bytes(16, 0), Bytes(16, 0)); },
     "AES Encrypt Error: <private>"},
    {"AES message of 15 bytes", [] { return AESEncrypt(Bytes(16, 1), Bytes(15, 0), Bytes(16, 0)); },
     "AES Encrypt Error: <private>"},
    {"AES decrypt of 15 bytes", [] { return AESDecrypt(Bytes(16, 1), Bytes(15, 0), Bytes(16, 0)); },
     "AES Decrypt Error: <private>"},
    {"AES short IV", [] { return AESDecrypt(Bytes(16, 1), Bytes(16, 0), Bytes(15, 0)); },
     "AES Decrypt Error: <private>"},
    {"AES-ECB key of 20 bytes", [] { return AESECBEncrypt(Bytes(20, 1), Bytes(16, 0)); },
     "AESECBEncrypt Error: <private>"},
    {"AES-ECB message of 15 bytes", [] { return AESECBEncrypt(Bytes(16, 1), Bytes(15, 0)); },
     "AESECBEncrypt Error: <private>"},
    {"3DES message of 15 bytes", [] { return tripleDESEncrypt(Bytes(16, 1), Bytes(15, 0), Bytes(8, 0)); },
     "Error: <private>"},
    {"3DES key of 20 bytes", [] { return tripleDESEncrypt(Bytes(20, 1), Bytes(8, 0), Bytes(8, 0)); },
     "Error: <private>"},
    {"3DES key of 8 bytes", [] { return tripleDESDecrypt(Bytes(8, 1), Bytes(8, 0), Bytes(8, 0)); },
     "Error: <private>"},
    {"3DES short IV", [] { return tripleDESDecrypt(Bytes(16, 1), Bytes(8, 0), Bytes(7, 0)); }, "Error: <private>"},
    {"DES message of 15 bytes", [] { return DESEncrypt(Bytes(8, 1), Bytes(15, 0), Bytes(8, 0)); },
     "Error: <private>"},
    {"DES key of 7 bytes", [] { return DESDecrypt(Bytes(7, 1), Bytes(8, 0), Bytes(8, 0), kCCOptionECBMode); },
     "Error: <private>"},
    {"DES short IV in CBC", [] { return DESEncrypt(Bytes(8, 1), Bytes(8, 0), Bytes{}); }, "Error: <private>"},
    {"DES unknown options", [] { return DESEncrypt(Bytes(8, 1), Bytes(8, 0), Bytes(8, 0), 1); }, "Error: <private>"},
};

TEST(BlockCiphersTest, FailuresGiveAnEmptyResultAndOneErrorLine) {
  for (const FailureRow& row : kFailures) {
    SCOPED_TRACE(row.name);
    // A fresh capture for each row, so the count covers only this one call.
    testing::LogCapture capture;
    EXPECT_TRUE(row.call().empty());
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "passportReader");
    EXPECT_EQ(records[0].type, platform::OSLogType::error);
    // Private data is not visible in this test, so the error detail shows as <private> and only
    // the prefix differs between ciphers.
    EXPECT_EQ(records[0].message, row.line);
  }
}

TEST(BlockCiphersTest, SuccessLogsNothing) {
  testing::LogCapture capture;
  AESEncrypt(Bytes(16, 1), Bytes(32, 2), Bytes(16, 3));
  tripleDESEncrypt(Bytes(16, 1), Bytes(16, 2), Bytes(8, 3));
  // Neither successful call writes any record.
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace Quellora
