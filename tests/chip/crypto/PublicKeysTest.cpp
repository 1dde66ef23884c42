/*
 * Checks the OpenSSLUtils public-key helpers against keys from the shared DocumentPKI: the RSA and
 * EC DER readers, raw RSA signature decryption, and verification of plain r||s ECDSA signatures.
 * readFailure and decryptFailure catch the expected OpenSSLError kind and return its reason, or a
 * marker word when nothing was thrown, so each case reduces to one string comparison.
 * plainSignature turns the DER signatures from testing::signBytes into fixed-width r||s bytes.
 * rawRsaSignature makes unpadded RSA signatures, so decryption can be compared with the exact
 * block that went in.
 */
#include <gtest/gtest.h>
#include <openssl/rsa.h>

#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/TlvUtils.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

using testing::DocumentPKI;

// Both readers are run through this helper, so the kind must be UnableToReadECPublicKey even when
// the RSA reader fails. When nothing is thrown it returns "read", which no expected reason equals,
// so an input that is wrongly accepted fails the comparison instead of passing.
std::string readFailure(KeyHandle (*read)(const Bytes&), const Bytes& data) {
  try {
    read(data);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToReadECPublicKey);
    return error.reason();
  }
  return "read";
}

// Same pattern for decryptRSASignature, with kind UnableToDecryptRSASignature. On success it
// returns "decrypted", which fails every prefix check below.
std::string decryptFailure(const Bytes& signature, EVP_PKEY* key) {
  try {
    OpenSSLUtils::decryptRSASignature(signature, key);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToDecryptRSASignature);
    return error.reason();
  }
  return "decrypted";
}

// r then s, each `half` bytes, from a DER ECDSA-Sig-Value.
Bytes plainSignature(const Bytes& der, int half = 32) {
  // d2i_ECDSA_SIG needs a pointer it can advance, so a local copy of the data pointer is passed.
  const unsigned char* cursor = der.data();
  openssl::EcdsaSignature signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size())));
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature.get(), &r, &s);
  // BN_bn2binpad left-pads each integer with zeros to half bytes. An r with 31 significant bytes
  // still fills positions 0 to 31 with a leading 00, and the default of 32 gives 64 bytes in all.
  Bytes plain(static_cast<size_t>(2 * half));
  BN_bn2binpad(r, plain.data(), half);
  BN_bn2binpad(s, plain.data() + half, half);
  return plain;
}

// Raw RSA with the private key, no padding.
Bytes rawRsaSignature(EVP_PKEY* key, const Bytes& block) {
  // With RSA_NO_PADDING the private-key operation is applied to the block as it is, so the block
  // must have exactly the modulus length and be numerically below the modulus.
  openssl::KeyContext context(EVP_PKEY_CTX_new(key, nullptr));
  EXPECT_EQ(EVP_PKEY_sign_init(context.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING), 1);
  size_t length = 0;
  // The first call, with a null output, only reports the signature length; the second call writes
  // the signature.
  EXPECT_EQ(EVP_PKEY_sign(context.get(), nullptr, &length, block.data(), block.size()), 1);
  Bytes signature(length);
  EXPECT_EQ(EVP_PKEY_sign(context.get(), signature.data(), &length, block.data(), block.size()), 1);
  return signature;
}

// Each reader accepts DER of its own key kind and gives a key equal to the source key. An RSA-PSS
// key is taken by the RSA reader and refused by the EC reader.
TEST(PublicKeysTest, ReadersTakeOnlyTheirOwnKind) {
  const DocumentPKI& pki = DocumentPKI::shared();
  Bytes rsa = testing::derOf(pki.rsaSigner().key.get());
  Bytes ec = testing::derOf(pki.brainpoolSigner().key.get());

  KeyHandle rsaKey = OpenSSLUtils::readRSAPublicKey(rsa);
  ASSERT_NE(rsaKey, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(rsaKey.get(), pki.rsaSigner().key.get()), 1);
  KeyHandle ecKey = OpenSSLUtils::readECPublicKey(ec);
  ASSERT_NE(ecKey, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(ecKey.get(), pki.brainpoolSigner().key.get()), 1);

  Bytes rsaPss = testing::derOf(pki.rsaPssSigner().key.get());
  EXPECT_NE(OpenSSLUtils::readRSAPublicKey(rsaPss), nullptr);
  EXPECT_EQ(readFailure(OpenSSLUtils::readECPublicKey, rsaPss), "Failed to load");
  EXPECT_EQ(readFailure(OpenSSLUtils::readECPublicKey, rsa), "Failed to load");
  EXPECT_EQ(readFailure(OpenSSLUtils::readRSAPublicKey, ec), "Failed to load");
  // Empty input, either key wrapped in a 6F data object, and the first 40 bytes of the RSA key are
  // refused by both readers with the same reason.
  for (const Bytes& bad : {Bytes{}, wrapDO(0x6F, rsa), wrapDO(0x6F, ec), Bytes(rsa.begin(), rsa.begin() + 40)}) {
    EXPECT_EQ(readFailure(OpenSSLUtils::readECPublicKey, bad), "Failed to load");
    EXPECT_EQ(readFailure(OpenSSLUtils::readRSAPublicKey, bad), "Failed to load");
  }
}

TEST(PublicKeysTest, RawRsaDecryptionGivesTheSignedBlock) {
  EVP_PKEY* key = DocumentPKI::shared().rsaSigner().key.get();
  Bytes block(256, 0x5A);
  block.front() = 0x6A;
  block.back() = 0xBC;
  Bytes signature = rawRsaSignature(key, block);
  // Decrypting with the public key gives back all 256 bytes; no padding is stripped.
  EXPECT_EQ(OpenSSLUtils::decryptRSASignature(signature, key), block);

  // Three inputs fail: a signature one byte longer than the modulus, an all-FF value, and an EC
  // key. Only the reason's prefix is fixed; the text after it is not compared.
  Bytes tooLong = signature;
  tooLong.push_back(0x00);
  EXPECT_EQ(decryptFailure(tooLong, key).rfind("RSA_public_decrypt failed - ", 0), 0u);
  EXPECT_EQ(decryptFailure(Bytes(256, 0xFF), key).rfind("RSA_public_decrypt failed - ", 0), 0u);
  EXPECT_EQ(decryptFailure(signature, DocumentPKI::shared().ecdsaP256Signer().key.get()).rfind(
                "RSA_public_decrypt failed - ", 0),
            0u);
}

// Each plain-ECDSA name is paired with the digest it should select, and the empty name with
// SHA256. A byte appended after r||s still verifies, and a one-bit change in the data does not.
TEST(PublicKeysTest, PlainEcdsaSignaturesWithTheNamedDigest) {
  const DocumentPKI& pki = DocumentPKI::shared();
  EVP_PKEY* key = pki.ecdsaP256Signer().key.get();
  Bytes data = {'c', 'h', 'a', 'l', 'l', 'e', 'n', 'g', 'e'};
  struct Row {
    const char* name;
    const char* digest;
  };
  const Row rows[] = {
      {"ecdsa-plain-SHA1", "SHA1"},      {"ecdsa-plain-SHA224", "SHA224"}, {"ecdsa-plain-SHA256", "SHA256"},
      {"ecdsa-plain-SHA384", "SHA384"},  {"ecdsa-plain-SHA512", "SHA512"},
      {"ecdsa-plain-RIPEMD160", "RIPEMD160"}, {"", "SHA256"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes plain = plainSignature(testing::signBytes(key, row.digest, data));
    EXPECT_TRUE(OpenSSLUtils::verifyECDSASignature(key, plain, data, row.name));
    Bytes withExtraByte = plain;
    withExtraByte.push_back(0x77);
    EXPECT_TRUE(OpenSSLUtils::verifyECDSASignature(key, withExtraByte, data, row.name));
    Bytes changed = data;
    changed.back() ^= 0x01;
    EXPECT_FALSE(OpenSSLUtils::verifyECDSASignature(key, plain, changed, row.name));
  }
  // Without a name the default is used. Empty and one-byte signatures fail, and so does a P-256
  // signature checked against the brainpool key.
  EXPECT_FALSE(OpenSSLUtils::verifyECDSASignature(key, {}, data));
  EXPECT_FALSE(OpenSSLUtils::verifyECDSASignature(key, {0x01}, data));
  EXPECT_FALSE(OpenSSLUtils::verifyECDSASignature(pki.brainpoolSigner().key.get(),
                                                  plainSignature(testing::signBytes(key, "SHA256", data)), data));
}

// r starts with a zero byte in about one signature of 256, so 5000 attempts make a miss very
// unlikely. The r with a leading 00 must still verify.
TEST(PublicKeysTest, PlainEcdsaWithLeadingZeroBytesInR) {
  EVP_PKEY* key = DocumentPKI::shared().ecdsaP256Signer().key.get();
  Bytes data = {0x01, 0x02, 0x03};
  for (int attempt = 0; attempt < 5000; ++attempt) {
    Bytes plain = plainSignature(testing::signBytes(key, "SHA256", data));
    if (plain[0] != 0x00) continue;
    EXPECT_TRUE(OpenSSLUtils::verifyECDSASignature(key, plain, data, "ecdsa-plain-SHA256"));
    return;
  }
  FAIL() << "no signature with a leading zero byte in r came up";
}

}  // namespace
}  // namespace Quellora
