/*
 * Tests OpenSSLUtils::verifySignature, which picks digest and padding from an algorithm name, and
 * SignatureScheme::repairedEcdsaSignature, which drops a superfluous leading zero from the
 * integers of a DER ECDSA signature. Signatures come from testing::signBytes with DocumentPKI keys
 * over the fixed kData. The helper functions search random signatures for a wanted shape of r and
 * build a padded variant of one. Input that is not exactly a sequence of two integers comes back
 * from the repair unchanged.
 */
#include <gtest/gtest.h>

#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/SignatureScheme.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

using testing::DocumentPKI;

const Bytes kData = {'s', 'i', 'g', 'n', 'e', 'd', ' ', 'a', 't', 't', 'r', 's'};

// Names match case-insensitively and the digest is read from the name. A PSS name without a
// digest, any other name without one, and the empty name all use SHA256. Each row must also fail
// after one data bit and after one signature bit in the middle are flipped.
TEST(SignatureCheckTest, DigestAndPaddingFromTheAlgorithmName) {
  const DocumentPKI& pki = DocumentPKI::shared();
  EVP_PKEY* rsa = pki.rsaSigner().key.get();
  EVP_PKEY* ec = pki.ecdsaP256Signer().key.get();
  EVP_PKEY* brainpool = pki.brainpoolSigner().key.get();
  struct Row {
    const char* name;
    EVP_PKEY* key;
    const char* digest;
    bool pss;
  };
  const Row rows[] = {
      {"sha256WithRSAEncryption", rsa, "SHA256", false},
      {"SHA256WITHRSAENCRYPTION", rsa, "SHA256", false},
      {"sha1WithRSAEncryption", rsa, "SHA1", false},
      {"sha224WithRSAEncryption", rsa, "SHA224", false},
      {"sha384WithRSAEncryption", rsa, "SHA384", false},
      {"sha512WithRSAEncryption", rsa, "SHA512", false},
      {"ripemd160WithRSA", rsa, "RIPEMD160", false},
      {"rsassaPss", rsa, "SHA256", true},
      {"RSASSAPSS with sha512", rsa, "SHA512", true},
      {"ecdsa-with-SHA384", ec, "SHA384", false},
      {"ecdsa-with-SHA224", brainpool, "SHA224", false},
      {"a name without a digest", rsa, "SHA256", false},
      {"", ec, "SHA256", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes signature = testing::signBytes(row.key, row.digest, kData, row.pss);
    EXPECT_TRUE(OpenSSLUtils::verifySignature(kData, signature, row.key, row.name));
    Bytes changed = kData;
    changed[0] ^= 0x01;
    EXPECT_FALSE(OpenSSLUtils::verifySignature(changed, signature, row.key, row.name));
    Bytes damaged = signature;
    damaged[damaged.size() / 2] ^= 0x01;
    EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, damaged, row.key, row.name));
  }
}

// A PKCS#1 v1.5 SHA-256 signature returns false, without throwing, in each case: under a SHA-384
// name, under a PSS name, with an EC key, with a null key, and when the signature is empty.
TEST(SignatureCheckTest, WrongDigestPaddingOrKeyFails) {
  const DocumentPKI& pki = DocumentPKI::shared();
  EVP_PKEY* rsa = pki.rsaSigner().key.get();
  Bytes pkcs1 = testing::signBytes(rsa, "SHA256", kData);
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, pkcs1, rsa, "sha384WithRSAEncryption"));
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, pkcs1, rsa, "rsassaPss"));
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, pkcs1, pki.ecdsaP256Signer().key.get(), "sha256"));
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, pkcs1, nullptr, "sha256"));
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, {}, rsa, "sha256"));
}

// A DER ECDSA signature whose r has a top byte below 80.
Bytes signatureWithSmallR(EVP_PKEY* key) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Bytes signature = testing::signBytes(key, "SHA256", kData);
    // Byte 2 is r's INTEGER tag and byte 3 its length. A length of 0x20 with a top byte below 80
    // means r needs no sign byte.
    if (signature[2] == 0x02 && signature[3] == 0x20 && signature[4] < 0x80) return signature;
  }
  ADD_FAILURE() << "no r below 80 came up";
  return {};
}

// The same signature with r padded by one superfluous 00.
Bytes withPaddedR(const Bytes& signature) {
  // Drops the outer tag and length, sets r's length to 0x21 and inserts 00 before r, then rebuilds
  // the outer length. For r and s of 32 bytes each, the body grows from 68 to 69 bytes, so the
  // header becomes 30 45; a P-256 body stays below 0x80, so one length byte suffices.
  Bytes body(signature.begin() + 2, signature.end());
  body[1] = 0x21;
  body.insert(body.begin() + 2, 0x00);
  Bytes padded(body.size() + 2);
  padded[0] = 0x30;
  padded[1] = static_cast<uint8_t>(body.size());
  std::copy(body.begin(), body.end(), padded.begin() + 2);
  return padded;
}

TEST(SignatureCheckTest, EcdsaIntegerWithASuperfluousZeroIsRepaired) {
  EVP_PKEY* key = DocumentPKI::shared().ecdsaP256Signer().key.get();
  Bytes signature = signatureWithSmallR(key);
  Bytes padded = withPaddedR(signature);
  // The repair removes the inserted 00 and gives back the original bytes. Under an ecdsa name the
  // padded form verifies.
  EXPECT_EQ(SignatureScheme::repairedEcdsaSignature(padded), signature);
  EXPECT_TRUE(OpenSSLUtils::verifySignature(kData, padded, key, "ecdsa-with-SHA256"));
  // Without "ecdsa" in the name the bytes go to OpenSSL as they are, which refuses them.
  EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, padded, key, "sha256"));
}

TEST(SignatureCheckTest, EcdsaIntegersThatAreAlreadyDerStay) {
  EVP_PKEY* key = DocumentPKI::shared().ecdsaP256Signer().key.get();
  // A length of 0x21 means r's top bit is set, so DER needs the 00 and the repair must leave the
  // signature as it is.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Bytes signature = testing::signBytes(key, "SHA256", kData);
    if (signature[3] != 0x21) continue;  // r needs its leading 00
    EXPECT_EQ(signature[4], 0x00);
    EXPECT_EQ(SignatureScheme::repairedEcdsaSignature(signature), signature);
    EXPECT_TRUE(OpenSSLUtils::verifySignature(kData, signature, key, "ecdsa-with-SHA256"));
    return;
  }
  FAIL() << "no r with its top bit set came up";
}

TEST(SignatureCheckTest, BothIntegersAreRepaired) {
  // r and s are both two-byte integers, 00 01 and 00 05. Each loses its zero byte, and the
  // sequence length falls from 8 to 6.
  EXPECT_EQ(SignatureScheme::repairedEcdsaSignature(hexRepToBin("30080202000102020005")),
            hexRepToBin("3006020101020105"));
}

TEST(SignatureCheckTest, SignaturesThatAreNotTwoIntegersAreLeftAlone) {
  // The rows are: empty, one integer, three integers, a wrong outer tag, a truncated sequence, a
  // non-integer element and trailing bytes. Each comes back unchanged and fails to verify.
  const Bytes rows[] = {
      {},
      hexRepToBin("3003020101"),
      hexRepToBin("30090201010201010201FF"),
      hexRepToBin("0406020100020101"),
      hexRepToBin("300802020001020200"),  // truncated
      hexRepToBin("300A9F1F020001020200FF"),
      hexRepToBin("30080202000102020005FF"),  // bytes after the sequence
  };
  EVP_PKEY* key = DocumentPKI::shared().ecdsaP256Signer().key.get();
  for (const Bytes& signature : rows) {
    SCOPED_TRACE(binToHexRep(signature));
    EXPECT_EQ(SignatureScheme::repairedEcdsaSignature(signature), signature);
    EXPECT_FALSE(OpenSSLUtils::verifySignature(kData, signature, key, "ecdsa-with-SHA256"));
  }
}

}  // namespace
}  // namespace Quellora
