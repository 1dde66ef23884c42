/*
 * Checks the digest functions against fixed known answers and checks that calcHash picks an
 * algorithm by its name. A table pairs each name with its function and the hex digests of "abc"
 * and of the empty message. One test walks the table and compares calcHash with the direct
 * function for the same name. Other tests pin the SHA-1 of an MRZ string and the naming rules:
 * letter case is ignored, the whole name must match, and any other name throws
 * ZUDIvevaravIrarazError with the kind InvalidHashAlgorithmSpecified.
 */
#include "chip/crypto/Hashes.h"

#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"

namespace Quellora {
namespace {

// Copies the characters of s byte for byte with no terminating zero, so "abc" gives exactly three
// bytes.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The name is also passed to calcHash, so it must be a spelling calcHash accepts.
struct DigestRow {
  const char* name;
  Bytes (*function)(ByteView);
  const char* abc;    // FIPS 180 example "abc"
  const char* empty;  // digest of the empty message
};

const DigestRow kDigests[] = {
    {"sha1", calcSHA1Hash, "A9993E364706816ABA3E25717850C26C9CD0D89D", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    {"sha224", calcSHA224Hash, "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7",
     "D14A028C2A3A2BC9476102BB288234C415A2B01F828EA62AC5B3E42F"},
    {"sha256", calcSHA256Hash, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
     "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"sha384", calcSHA384Hash,
     "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7",
     "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B"},
    {"sha512", calcSHA512Hash,
     "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE8"
     "0E2A9AC94FA54CA49F",
     "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A"
     "81A538327AF927DA3E"},
};

TEST(HashesTest, KnownAnswersForEachAlgorithm) {
  for (const DigestRow& row : kDigests) {
    SCOPED_TRACE(row.name);
    // The expected strings are uppercase hex, so this relies on binToHexRep writing uppercase
    // digits.
    EXPECT_EQ(binToHexRep(row.function(text("abc"))), row.abc);
    // An empty input must still give a digest of full length, never an empty result.
    EXPECT_EQ(binToHexRep(row.function(Bytes{})), row.empty);
    EXPECT_EQ(calcHash(text("abc"), row.name), row.function(text("abc")));
  }
}

TEST(HashesTest, TheMrzKeySeedOfTheBacWorkedExample) {
  EXPECT_EQ(binToHexRep(calcSHA1Hash(text("L898902C<369080619406236"))), "239AB9CB282DAF66231DC5A4DF6BFBAEDF477565");
}

TEST(HashesTest, NamesMatchInAnyLetterCaseButWhole) {
  Bytes sha512 = calcSHA512Hash(text("abc"));
  for (const char* name : {"SHA512", "sha512", "Sha512"}) EXPECT_EQ(calcHash(text("abc"), name), sha512);
  // Capitals are accepted for SHA224 too, and 28 bytes is the 224-bit digest length.
  EXPECT_EQ(calcHash(text("abc"), "SHA224").size(), 28u);
  // Hyphenated forms, an unknown algorithm, the empty name, a bare prefix, a name with an extra
  // digit and a dotted OID are all refused, because only whole names match.
  for (const char* name : {"sha-512", "SHA-256", "md5", "", "sha", "sha2561", "2.16.840.1.101.3.4.2.1"}) {
    try {
      calcHash(text("abc"), name);
      // This runs only if calcHash returned instead of throwing, and the name shows which spelling
      // got through.
      ADD_FAILURE() << name;
    } catch (const ZUDIvevaravIrarazError& e) {
      EXPECT_EQ(e.kind(), ZUDIvevaravIrarazError::Kind::InvalidHashAlgorithmSpecified) << name;
    }
  }
}

}  // namespace
}  // namespace Quellora
