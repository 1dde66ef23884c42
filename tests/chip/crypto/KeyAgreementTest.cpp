/*
 * Tests key agreement and the public-key helpers of OpenSSLUtils against OpenSSL's own EVP calls.
 * Local helpers derive a reference secret with OpenSSL, read BIGNUM parameters, and build a DH
 * public key from an arbitrary value. That last helper lets computeSharedSecret be fed values the
 * decoder would refuse. The tests cover DER encoding of dotted OIDs and the byte form of EC points
 * and DH values. They also cover agreement over named and explicit EC domains and several DH
 * groups, and leading zero bytes in DH secrets. Bad points, bad DH values and mismatched domains
 * must be refused: the decoder returns null, and computeSharedSecret throws InvalidDataPassed.
 */
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "testing/support/LogCapture.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

Bytes hex(std::string_view text) { return hexRepToBin(text); }

// OpenSSL's own agreement, the DH value padded to the prime's length.
Bytes opensslSecret(EVP_PKEY* own, EVP_PKEY* peer) {
  // own supplies the private half, and peer is set as the other side below.
  openssl::KeyContext context(EVP_PKEY_CTX_new(own, nullptr));
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_derive_init(context.get()), 1);
  // Padding applies only to DH, where an unpadded value can be shorter than the prime. EC derive
  // already returns the full field-size x coordinate.
  if (EVP_PKEY_get_base_id(own) != EVP_PKEY_EC) {
    EXPECT_EQ(EVP_PKEY_CTX_set_dh_pad(context.get(), 1), 1);
  }
  EXPECT_EQ(EVP_PKEY_derive_set_peer(context.get(), peer), 1);
  // The first call, with a null buffer, only reports the length to allocate. The second call
  // writes the secret.
  EXPECT_EQ(EVP_PKEY_derive(context.get(), nullptr, &length), 1);
  Bytes secret(length);
  EXPECT_EQ(EVP_PKEY_derive(context.get(), secret.data(), &length), 1);
  return secret;
}

// Reads a named parameter such as the public value or the prime. The returned BigNum owns the
// BIGNUM that OpenSSL allocated for the result.
openssl::BigNum bigNumParam(EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &value), 1);
  return openssl::BigNum(value);
}

// Gives the minimal big-endian bytes, with no leading zero. Zero gives an empty vector, because
// BN_num_bytes of zero is 0.
Bytes bytesOf(const BIGNUM* number) {
  Bytes bytes(static_cast<size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, bytes.data());
  return bytes;
}

// A DH public key of any value y in the domain of `domain`, made without checks.
openssl::Key uncheckedDhKey(EVP_PKEY* domain, const BIGNUM* y) {
  OSSL_PARAM* raw = nullptr;
  // Exports only the domain parameters of domain, without its own public or private value.
  EXPECT_EQ(EVP_PKEY_todata(domain, EVP_PKEY_KEY_PARAMETERS, &raw), 1);
  openssl::Params domainParams(raw);
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, y);
  openssl::Params publicPart(OSSL_PARAM_BLD_to_param(builder.get()));
  // The merge puts the domain parameters and the pushed y into one list, so the new key shares the
  // domain of domain.
  openssl::Params merged(OSSL_PARAM_merge(domainParams.get(), publicPart.get()));
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, domain, nullptr));
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(context.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, merged.get()), 1);
  return openssl::Key(key);
}

// Returns true only when computeSharedSecret throws ZUDIvevaravIrarazError, and then also expects
// the kind InvalidDataPassed. Any other exception type propagates and fails the test.
bool agreementRefused(EVP_PKEY* own, EVP_PKEY* peer) {
  try {
    OpenSSLUtils::computeSharedSecret(own, peer);
  } catch (const ZUDIvevaravIrarazError& error) {
    EXPECT_EQ(error.kind(), ZUDIvevaravIrarazError::Kind::InvalidDataPassed);
    return true;
  }
  return false;
}

TEST(OidEncodingTest, DottedOidsInDer) {
  const Bytes pace = hex("060A04007F00070202030204");
  EXPECT_EQ(OpenSSLUtils::asn1EncodeOID("0.4.0.127.0.7.2.2.3.2.4"), pace);
  EXPECT_EQ(oidToBytes("0.4.0.127.0.7.2.2.3.2.4", false), pace);
  // The flag changes only the first tag byte, from 06 to 80. The length and content bytes stay the
  // same as in pace.
  EXPECT_EQ(oidToBytes("0.4.0.127.0.7.2.2.3.2.4", true), hex("800A04007F00070202030204"));
  EXPECT_EQ(OpenSSLUtils::asn1EncodeOID("2.23.136.1.1.1"), hex("0606678108010101"));
  EXPECT_EQ(OpenSSLUtils::asn1EncodeOID("1.2.840.113549.1.1.1"), hex("06092A864886F70D010101"));
  // Input that is not made of numeric dotted arcs gives an empty result from both encoders, not an
  // exception. This includes empty arcs, a leading or trailing dot and a single arc.
  for (const char* notNumeric : {"sha256", "", "1.x.3", "rsaEncryption", "0..1", "1.2.", ".1.2", "1"}) {
    SCOPED_TRACE(notNumeric);
    EXPECT_TRUE(OpenSSLUtils::asn1EncodeOID(notNumeric).empty());
    EXPECT_TRUE(oidToBytes(notNumeric, true).empty());
  }
  // The view holds six bytes with a zero byte after "1.2", so parsing must cover the whole view
  // rather than stop at the terminator.
  EXPECT_TRUE(OpenSSLUtils::asn1EncodeOID(std::string_view("1.2\0.3", 6)).empty());
}

TEST(PublicKeyDataTest, EncodedPointsAndDhValues) {
  struct Row {
    const char* curve;
    size_t length;
  };
  // An uncompressed point is 1 + 2 × field bytes long: 1 + 2×32 = 65 for the 256-bit curves, 1 +
  // 2×48 = 97 for P-384 and 1 + 2×66 = 133 for P-521.
  for (const Row& row : {Row{"P-256", 65}, Row{"brainpoolP256r1", 65}, Row{"P-384", 97}, Row{"P-521", 133}}) {
    SCOPED_TRACE(row.curve);
    openssl::Key key = testing::generateEcKey(row.curve);
    auto data = OpenSSLUtils::getPublicKeyData(key.get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), row.length);
    EXPECT_EQ(data->front(), 0x04);
  }
  openssl::Key dh = testing::generateDhKey("DHX", "dh_2048_224");
  auto data = OpenSSLUtils::getPublicKeyData(dh.get());
  ASSERT_TRUE(data);
  // For DH the data is y as minimal big-endian bytes, so its first byte is never zero.
  EXPECT_EQ(*data, bytesOf(bigNumParam(dh.get(), OSSL_PKEY_PARAM_PUB_KEY).get()));
  EXPECT_NE(data->front(), 0x00);

  // An RSA key gives a present but empty value, not an absent one.
  auto rsa = OpenSSLUtils::getPublicKeyData(testing::DocumentPKI::shared().rsaSigner().key.get());
  ASSERT_TRUE(rsa);
  EXPECT_TRUE(rsa->empty());
}

// secretLength is the expected secret size in bytes: the field size for EC, and the prime size for
// DH, for example 2048 / 8 = 256.
struct Domain {
  const char* name;
  openssl::Key (*make)();
  size_t secretLength;
};

const Domain kDomains[] = {
    {"ECDH P-256", [] { return testing::generateEcKey("P-256"); }, 32},
    {"ECDH brainpoolP256r1", [] { return testing::generateEcKey("brainpoolP256r1"); }, 32},
    {"ECDH P-384", [] { return testing::generateEcKey("P-384"); }, 48},
    {"DH RFC 5114 2048-224", [] { return testing::generateDhKey("DHX", "dh_2048_224"); }, 256},
    {"DH RFC 5114 1024-160", [] { return testing::generateDhKey("DHX", "dh_1024_160"); }, 128},
    {"DH ffdhe2048", [] { return testing::generateDhKey("DH", "ffdhe2048"); }, 256},
};

TEST(KeyAgreementTest, SharedSecretMatchesOpenSslsOwnInBothDirections) {
  for (const Domain& domain : kDomains) {
    SCOPED_TRACE(domain.name);
    openssl::Key terminal = domain.make();
    // This second key shares the terminal key's curve or group.
    openssl::Key chip = testing::generateKeyInDomainOf(terminal.get());
    // Each side's public value is rebuilt from its bytes alone, with the other side's key
    // supplying the domain.
    KeyHandle chipPublic = OpenSSLUtils::decodePublicKeyFromBytes(*OpenSSLUtils::getPublicKeyData(chip.get()),
                                                                  terminal.get());
    KeyHandle terminalPublic = OpenSSLUtils::decodePublicKeyFromBytes(
        *OpenSSLUtils::getPublicKeyData(terminal.get()), chip.get());
    ASSERT_NE(chipPublic, nullptr);
    ASSERT_NE(terminalPublic, nullptr);
    // Decoding and then encoding again must give back the same bytes.
    EXPECT_EQ(OpenSSLUtils::getPublicKeyData(chipPublic.get()), OpenSSLUtils::getPublicKeyData(chip.get()));

    Bytes secret = OpenSSLUtils::computeSharedSecret(terminal.get(), chipPublic.get());
    EXPECT_EQ(secret.size(), domain.secretLength);
    // The reference secret is derived from the opposite pair, chip private with terminal public,
    // so this also checks that both directions agree.
    EXPECT_EQ(secret, opensslSecret(chip.get(), terminal.get()));
    EXPECT_EQ(OpenSSLUtils::computeSharedSecret(chip.get(), terminalPublic.get()), secret);
  }
}

// P-256 with the generator 2G, given by explicit parameters: the form of a
// domain after a PACE generic mapping.
openssl::Key explicitDomainWithMappedGenerator() {
  // Copies p, a, b, order and cofactor of P-256 but replaces the generator with 2G. The curve
  // equation stays the same, while the parameters no longer match the named curve.
  openssl::EcGroup curve(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  openssl::BigNumContext context(BN_CTX_new());
  openssl::BigNum p(BN_new()), a(BN_new()), b(BN_new());
  EXPECT_EQ(EC_GROUP_get_curve(curve.get(), p.get(), a.get(), b.get(), context.get()), 1);
  openssl::EcPoint generator(EC_POINT_new(curve.get()));
  // Computes generator = G + G, the standard generator doubled.
  EC_POINT_dbl(curve.get(), generator.get(), EC_GROUP_get0_generator(curve.get()), context.get());
  // A 256-bit point takes 65 bytes when uncompressed.
  Bytes encoded(65);
  EC_POINT_point2oct(curve.get(), generator.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(), encoded.size(),
                     context.get());
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_EC_FIELD_TYPE, SN_X9_62_prime_field, 0);
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_P, p.get());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_A, a.get());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_B, b.get());
  OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_EC_GENERATOR, encoded.data(), encoded.size());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_ORDER, EC_GROUP_get0_order(curve.get()));
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_COFACTOR, EC_GROUP_get0_cofactor(curve.get()));
  openssl::Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  openssl::KeyContext keyContext(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* domain = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(keyContext.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(keyContext.get(), &domain, EVP_PKEY_KEY_PARAMETERS, params.get()), 1);
  openssl::Key domainKey(domain);
  // Returns a key pair in the explicit domain, not the bare parameters. domainKey is released when
  // this function returns.
  return testing::generateKeyInDomainOf(domainKey.get());
}

TEST(KeyAgreementTest, ExplicitDomainWithAMappedGenerator) {
  openssl::Key terminal = explicitDomainWithMappedGenerator();
  // The chip key takes over the explicit parameters, including the 2G generator.
  openssl::Key chip = testing::generateKeyInDomainOf(terminal.get());
  KeyHandle chipPublic =
      OpenSSLUtils::decodePublicKeyFromBytes(*OpenSSLUtils::getPublicKeyData(chip.get()), terminal.get());
  ASSERT_NE(chipPublic, nullptr);
  Bytes secret = OpenSSLUtils::computeSharedSecret(terminal.get(), chipPublic.get());
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_EQ(secret, opensslSecret(chip.get(), terminal.get()));
  // A key of the mapped domain does not pair with one of the standard domain.
  openssl::Key standard = testing::generateEcKey("P-256");
  testing::LogCapture capture;
  // The standard key uses the same curve equation and order but a different generator, so
  // computeSharedSecret must refuse the pair.
  EXPECT_TRUE(agreementRefused(standard.get(), terminal.get()));
}

TEST(KeyAgreementTest, DhSecretKeepsItsLeadingZeroBytes) {
  openssl::Key terminal = testing::generateDhKey("DHX", "dh_1024_160");
  // About 1 in 256 padded secrets start with 0x00, so a run of 4000 attempts makes a miss very
  // unlikely. The test fails only if no such secret appears.
  for (int attempt = 0; attempt < 4000; ++attempt) {
    openssl::Key chip = testing::generateKeyInDomainOf(terminal.get());
    Bytes expected = opensslSecret(chip.get(), terminal.get());
    if (expected.front() != 0x00) continue;
    KeyHandle chipPublic = OpenSSLUtils::decodePublicKeyFromBytes(*OpenSSLUtils::getPublicKeyData(chip.get()),
                                                                  terminal.get());
    testing::LogCapture capture;
    // The flag is set only around the call and then reset, so later tests see the default
    // redaction.
    ChipLogger::setPrivateDataVisible(true);
    Bytes secret = OpenSSLUtils::computeSharedSecret(terminal.get(), chipPublic.get());
    ChipLogger::setPrivateDataVisible(false);
    EXPECT_EQ(secret.size(), 128u);
    EXPECT_EQ(secret, expected);
    // The log reports the length of the unpadded value: 128 minus one when only the first byte is
    // zero, or minus two when the second byte is zero too. For example, a secret starting 00 5A
    // logs 127, and one starting 00 00 5A logs 126. The returned secret stays padded to 128 bytes.
    EXPECT_EQ(capture.messages(ChipLogger::openSSL().category()),
              std::vector<std::string>{"OpenSSLUtils.computeSharedSecret - DH secret len - " +
                                       std::to_string(128 - (expected[1] == 0 ? 2 : 1))});
    return;
  }
  FAIL() << "no secret with a leading zero byte came up";
}

TEST(KeyAgreementTest, DegenerateDhPublicValuesAreRefused) {
  for (const auto& [type, group] : {std::pair{"DHX", "dh_2048_224"}, std::pair{"DH", "ffdhe2048"}}) {
    SCOPED_TRACE(group);
    openssl::Key terminal = testing::generateDhKey(type, group);
    openssl::BigNum p = bigNumParam(terminal.get(), OSSL_PKEY_PARAM_FFC_P);
    // Returns a new copy of p shifted by delta, leaving p itself unchanged. For example, -1 gives
    // p-1.
    auto offset = [&p](long delta) {
      openssl::BigNum value(BN_dup(p.get()));
      if (delta < 0) BN_sub_word(value.get(), static_cast<BN_ULONG>(-delta));
      if (delta > 0) BN_add_word(value.get(), static_cast<BN_ULONG>(delta));
      return value;
    };
    std::vector<std::pair<std::string, openssl::BigNum>> values;
    values.emplace_back("0", openssl::BigNum(BN_new()));
    BN_zero(values.back().second.get());
    values.emplace_back("1", openssl::BigNum(BN_dup(BN_value_one())));
    values.emplace_back("p-1", offset(-1));
    values.emplace_back("p", offset(0));
    values.emplace_back("p+1", offset(1));
    // The out-of-subgroup value is added only for dh_2048_224.
    if (std::string(group) == "dh_2048_224") {
      // 2 lies outside the 224-bit subgroup: 2^q != 1 mod p.
      values.emplace_back("outside the subgroup", openssl::BigNum(BN_new()));
      BN_set_word(values.back().second.get(), 2);
    }
    for (const auto& [name, y] : values) {
      SCOPED_TRACE(name);
      // Each bad value is refused twice. The decoder returns null for its bytes, and
      // computeSharedSecret throws for a key built from it without checks and writes one log line.
      EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(bytesOf(y.get()), terminal.get()), nullptr);
      openssl::Key peer = uncheckedDhKey(terminal.get(), y.get());
      testing::LogCapture capture;
      EXPECT_TRUE(agreementRefused(terminal.get(), peer.get()));
      EXPECT_EQ(capture.messages(ChipLogger::openSSL().category()).size(), 1u);
    }
    // Empty bytes are refused as well.
    EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes({}, terminal.get()), nullptr);
  }
}

TEST(KeyAgreementTest, EcPublicPointsOffTheCurveAreRefused) {
  openssl::Key terminal = testing::generateEcKey("P-256");
  Bytes point = *OpenSSLUtils::getPublicKeyData(testing::generateKeyInDomainOf(terminal.get()).get());
  Bytes offCurve = point;
  // Flipping the lowest bit of y gives another y for the same x, and the test expects that point
  // to be off the curve.
  offCurve.back() ^= 0x01;
  Bytes truncated(point.begin(), point.end() - 1);
  Bytes otherCurve = *OpenSSLUtils::getPublicKeyData(testing::generateEcKey("P-384").get());
  Bytes brainpool = *OpenSSLUtils::getPublicKeyData(testing::generateEcKey("brainpoolP256r1").get());
  // {0x00} is the one-byte encoding of the point at infinity.
  const std::pair<const char*, Bytes> rows[] = {
      {"point at infinity", {0x00}}, {"off the curve", offCurve}, {"truncated", truncated},
      {"empty", {}},                 {"P-384 point", otherCurve}, {"brainpoolP256r1 point", brainpool},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(bytes, terminal.get()), nullptr);
  }
  // The unchanged point is accepted, which shows that the refusals above come from the changes.
  EXPECT_NE(OpenSSLUtils::decodePublicKeyFromBytes(point, terminal.get()), nullptr);

  // The compressed form is a prefix byte plus the 32-byte x, 33 bytes in all. The prefix 03 marks
  // an odd y and 02 an even y, read from the last byte of y.
  Bytes compressed(point.begin(), point.begin() + 33);
  compressed[0] = (point.back() & 1) != 0 ? 0x03 : 0x02;
  KeyHandle fromCompressed = OpenSSLUtils::decodePublicKeyFromBytes(compressed, terminal.get());
  ASSERT_NE(fromCompressed, nullptr);
  // Whatever form the point arrived in, getPublicKeyData gives it back uncompressed.
  EXPECT_EQ(OpenSSLUtils::getPublicKeyData(fromCompressed.get()), point);
}

// A key keeps the curve of its first check: later checks, other keys and copies
// of the key (which outlive it) each use their own curve.
TEST(KeyAgreementTest, EachKeyAndEachCopyChecksPointsOnItsOwnCurve) {
  openssl::Key p256 = testing::generateEcKey("P-256");
  openssl::Key p384 = testing::generateEcKey("P-384");
  const Bytes p256Point = *OpenSSLUtils::getPublicKeyData(testing::generateKeyInDomainOf(p256.get()).get());
  const Bytes p384Point = *OpenSSLUtils::getPublicKeyData(testing::generateKeyInDomainOf(p384.get()).get());
  // The second round runs after each key has already checked points, and its results must match
  // the first round.
  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(OpenSSLUtils::decodePublicKeyFromBytes(p256Point, p256.get()), nullptr);
    EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(p384Point, p256.get()), nullptr);
    EXPECT_NE(OpenSSLUtils::decodePublicKeyFromBytes(p384Point, p384.get()), nullptr);
    EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(p256Point, p384.get()), nullptr);
  }
  // The original is freed after copying, so the copy must check points and agree on its own.
  openssl::Key copy(EVP_PKEY_dup(p256.get()));
  ASSERT_NE(copy, nullptr);
  p256.reset();
  KeyHandle peer = OpenSSLUtils::decodePublicKeyFromBytes(p256Point, copy.get());
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(p384Point, copy.get()), nullptr);
  EXPECT_EQ(OpenSSLUtils::computeSharedSecret(copy.get(), peer.get()), opensslSecret(copy.get(), peer.get()));
}

TEST(KeyAgreementTest, KeysOfDifferentDomainsOrFamiliesAreRefused) {
  openssl::Key p256 = testing::generateEcKey("P-256");
  openssl::Key p384 = testing::generateEcKey("P-384");
  openssl::Key dh = testing::generateDhKey("DHX", "dh_2048_224");
  openssl::Key otherDh = testing::generateDhKey("DH", "ffdhe2048");
  testing::LogCapture capture;
  EXPECT_TRUE(agreementRefused(p256.get(), p384.get()));
  EXPECT_TRUE(agreementRefused(p256.get(), dh.get()));
  EXPECT_TRUE(agreementRefused(dh.get(), p256.get()));
  EXPECT_TRUE(agreementRefused(dh.get(), otherDh.get()));
  // Each refused pair writes one line, which gives four lines for four pairs.
  EXPECT_EQ(capture.messages(ChipLogger::openSSL().category()).size(), 4u);
  // An RSA key has no curve or group, so even a 65-byte buffer starting with 04 is refused.
  EXPECT_EQ(OpenSSLUtils::decodePublicKeyFromBytes(Bytes(65, 0x04), testing::DocumentPKI::shared().rsaSigner().key.get()),
            nullptr);
}

}  // namespace
}  // namespace Quellora
