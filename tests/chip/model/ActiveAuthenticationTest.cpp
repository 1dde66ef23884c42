/*
 * Tests the NFCPassportModel's check of an active-authentication answer against the DG15 key. RSA
 * and ECDSA test passports are built once and shared. A parameterised test checks that a genuine
 * answer passes and that a changed challenge or a corrupted signature fails. RSA blocks built by
 * hand, then raw-signed with the chip's private key, test which headers, hash lengths and trailers
 * are accepted. For ECDSA, a DG14 naming an algorithm OID selects the digest, and without a DG14
 * the answer must use SHA-256.
 */
#include <gtest/gtest.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "chip/crypto/Hashes.h"
#include "chip/crypto/OpenSslHandles.h"
#include "tests/chip/model/ChipReadFixtures.h"
#include "testing/virtual_chip/ActiveAuthenticator.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/SystemByteSource.h"

namespace Quellora {
namespace {

using testing::TestPassport;
using testing::TestPassportOptions;

// The fixed eight-byte challenge sent to the chip in most cases below.
const Bytes kChallenge{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// Each passport is built on first request and then reused by every test in the process.
const TestPassport& passportWithKey(TestPassportOptions::ActiveAuthKey key) {
  static const TestPassport rsa = [] {
    TestPassportOptions options;
    options.activeAuthentication = TestPassportOptions::ActiveAuthKey::rsa;
    return TestPassport::make(TestPassport::specimenMrz(), options);
  }();
  static const TestPassport ecdsa = [] {
    TestPassportOptions options;
    options.activeAuthentication = TestPassportOptions::ActiveAuthKey::ecdsa;
    return TestPassport::make(TestPassport::specimenMrz(), options);
  }();
  return key == TestPassportOptions::ActiveAuthKey::rsa ? rsa : ecdsa;
}

// Signs the challenge with the passport's AA private key, using fresh system randomness each time.
// ecDigest names the digest that the answer is made with.
Bytes chipAnswer(const TestPassport& passport, const Bytes& challenge, const std::string& ecDigest = "SHA256") {
  testing::SystemByteSource random;
  return testing::ActiveAuthenticator::sign(passport.profile().activeAuthPrivateKeyDer, challenge, ecDigest, random);
}

// Used as the test-name suffix and by the PrintTo for the key kind.
const char* nameOf(TestPassportOptions::ActiveAuthKey key) {
  return key == TestPassportOptions::ActiveAuthKey::rsa ? "Rsa" : "Ecdsa";
}

class ChipKeyTest : public ::testing::TestWithParam<TestPassportOptions::ActiveAuthKey> {};

TEST_P(ChipKeyTest, GenuineAnswerPassesAndAWrongOneFails) {
  const TestPassport& passport = passportWithKey(GetParam());
  auto model = modelOf(passport);
  ASSERT_TRUE(model->activeAuthenticationSupported());
  Bytes answer = chipAnswer(passport, kChallenge);
  model->verifyActiveAuthentication(kChallenge, answer);
  EXPECT_TRUE(model->activeAuthenticationPassed());

  Bytes otherChallenge = kChallenge;
  // Flipping one bit of the challenge must make the unchanged answer fail.
  otherChallenge[0] ^= 0x01;
  model->verifyActiveAuthentication(otherChallenge, answer);
  EXPECT_FALSE(model->activeAuthenticationPassed());
  // The model keeps the most recent challenge and signature, even when the check fails.
  EXPECT_EQ(model->activeAuthenticationChallenge(), otherChallenge);
  EXPECT_EQ(model->activeAuthenticationSignature(), answer);

  Bytes spoilt = answer;
  // Flipping one bit in the middle byte of the signature must make it fail against the genuine
  // challenge.
  spoilt[spoilt.size() / 2] ^= 0x40;
  model->verifyActiveAuthentication(kChallenge, spoilt);
  EXPECT_FALSE(model->activeAuthenticationPassed());
}

INSTANTIATE_TEST_SUITE_P(RsaAndEcdsa, ChipKeyTest,
                         ::testing::Values(TestPassportOptions::ActiveAuthKey::rsa,
                                           TestPassportOptions::ActiveAuthKey::ecdsa),
                         [](const auto& key) { return nameOf(key.param); });

TEST(ActiveAuthenticationTest, WithoutDataGroup15NothingPasses) {
  NFCPassportModel model;
  // A 256-byte answer with no DG15 loaded fails, but the challenge is still recorded.
  model.verifyActiveAuthentication(kChallenge, Bytes(256, 0x55));
  EXPECT_FALSE(model.activeAuthenticationPassed());
  EXPECT_FALSE(model.activeAuthenticationSupported());
  EXPECT_EQ(model.activeAuthenticationChallenge(), kChallenge);
}

// ISO/IEC 9796-2 blocks made by hand and turned into answers with the chip's
// private key (raw RSA, no padding).
struct RsaBlockCase {
  // Test name, also printed for the parameter.
  const char* name;
  uint8_t header;
  std::string hash;  // of M1 || challenge
  Bytes trailer;
  // Whether the model must accept the block.
  bool passes;
};

void PrintTo(const RsaBlockCase& c, std::ostream* os) { *os << c.name; }

// d2i_AutoPrivateKey finds the key type from the DER itself and advances p. The result is owned by
// openssl::Key.
openssl::Key privateKey(const Bytes& der) {
  const unsigned char* p = der.data();
  return openssl::Key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// A decrypt with RSA_NO_PADDING applies the private exponent to the block as it is, which gives a
// raw signature. The first call passes a null output to learn the size, and the second writes the
// bytes. EXPECT is used because ASSERT cannot be used in a function that returns a value.
Bytes rawRsaSign(const Bytes& privateKeyDer, const Bytes& block) {
  openssl::Key key = privateKey(privateKeyDer);
  openssl::KeyContext context(EVP_PKEY_CTX_new(key.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_decrypt_init(context.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING), 1);
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_decrypt(context.get(), nullptr, &length, block.data(), block.size()), 1);
  Bytes answer(length);
  EXPECT_EQ(EVP_PKEY_decrypt(context.get(), answer.data(), &length, block.data(), block.size()), 1);
  answer.resize(length);
  return answer;
}

class RsaBlockTest : public ::testing::TestWithParam<RsaBlockCase> {};

TEST_P(RsaBlockTest, HeaderAndTrailerAreChecked) {
  const RsaBlockCase& test = GetParam();
  const TestPassport& passport = passportWithKey(TestPassportOptions::ActiveAuthKey::rsa);
  auto model = modelOf(passport);
  const size_t modulusLength =
      static_cast<size_t>(EVP_PKEY_get_size(privateKey(passport.profile().activeAuthPrivateKeyDer).get()));
  Bytes digest = calcHash(Bytes{}, test.hash);  // for its length only
  // M1 fills the space the other parts leave. For example, a 128-byte modulus with SHA-1 and the
  // one-byte trailer 0xBC leaves 128 − 1 − 20 − 1 = 106 bytes of 0x5A.
  Bytes m1(modulusLength - 1 - digest.size() - test.trailer.size(), 0x5A);
  Bytes signedMessage = m1;
  signedMessage.insert(signedMessage.end(), kChallenge.begin(), kChallenge.end());
  // The digest covers M1 followed by the challenge, so the verifier must rebuild it from the
  // recovered M1 and its own challenge.
  digest = calcHash(signedMessage, test.hash);
  // The block is header, then M1, then digest, then trailer, and its size must equal the modulus
  // length exactly.
  Bytes block{test.header};
  block.insert(block.end(), m1.begin(), m1.end());
  block.insert(block.end(), digest.begin(), digest.end());
  block.insert(block.end(), test.trailer.begin(), test.trailer.end());
  ASSERT_EQ(block.size(), modulusLength);

  model->verifyActiveAuthentication(kChallenge, rawRsaSign(passport.profile().activeAuthPrivateKeyDer, block));
  EXPECT_EQ(model->activeAuthenticationPassed(), test.passes);
}

// A one-byte trailer 0xBC stands alone for SHA-1. Two-byte trailers end in 0xCC after an
// identifier byte: 0x33 is paired with sha1, 0x34 with sha256, 0x36 with sha384, 0x35 with sha512
// and 0x38 with sha224. The failing cases change the header, drop 0xCC, use identifier 0x37 or use
// trailer 0x00.
INSTANTIATE_TEST_SUITE_P(
    Blocks, RsaBlockTest,
    ::testing::Values(RsaBlockCase{"sha1ImplicitTrailer", 0x6A, "sha1", {0xBC}, true},
                      RsaBlockCase{"sha1Explicit", 0x6A, "sha1", {0x33, 0xCC}, true},
                      RsaBlockCase{"sha256Explicit", 0x6A, "sha256", {0x34, 0xCC}, true},
                      RsaBlockCase{"sha384Explicit", 0x6A, "sha384", {0x36, 0xCC}, true},
                      RsaBlockCase{"sha512Explicit", 0x6A, "sha512", {0x35, 0xCC}, true},
                      RsaBlockCase{"sha224Explicit", 0x6A, "sha224", {0x38, 0xCC}, true},
                      RsaBlockCase{"wrongHeader", 0x4B, "sha1", {0xBC}, false},
                      RsaBlockCase{"loneHashIdentifier", 0x6A, "sha256", {0x34}, false},
                      RsaBlockCase{"unknownIdentifier", 0x6A, "sha256", {0x37, 0xCC}, false},
                      RsaBlockCase{"zeroTrailer", 0x6A, "sha1", {0x00}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A DG14 whose active-authentication info names the plain-ECDSA algorithm.
Bytes dataGroup14Naming(const std::string& signatureAlgorithmOid) {
  using testing::Der;
  // The DG14 file uses tag 0x6E around a SET holding one SEQUENCE: a protocol OID, version 1 and
  // the algorithm OID.
  return Der::tlv(0x6E, Der::set({Der::sequence(
                            {Der::oid("2.23.136.1.1.5"), Der::integer(1), Der::oid(signatureAlgorithmOid)})}));
}

struct EcDigestCase {
  const char* name;
  std::optional<std::string> algorithmOid;  // none: no DG14
  // The digest the answer must be signed with to pass.
  std::string passingDigest;
  // A digest whose answer must be refused.
  std::string failingDigest;
};

void PrintTo(const EcDigestCase& c, std::ostream* os) { *os << c.name; }

class EcDigestTest : public ::testing::TestWithParam<EcDigestCase> {};

TEST_P(EcDigestTest, DigestNamedByDataGroup14) {
  const EcDigestCase& test = GetParam();
  const TestPassport& passport = passportWithKey(TestPassportOptions::ActiveAuthKey::ecdsa);
  auto model = modelOf(passport);
  // With an OID given, the hand-built DG14 is added to the full model.
  if (test.algorithmOid) {
    model->addDataGroup(DataGroupId::DG14, DataGroupParser().parseDG(dataGroup14Naming(*test.algorithmOid)));
  } else {
    // Without an OID, the model is replaced by one holding only DG15, so no DG14 can be present.
    model = std::make_unique<NFCPassportModel>();
    model->addDataGroup(DataGroupId::DG15, DataGroupParser().parseDG(passport.dataGroup(15)));
  }
  model->verifyActiveAuthentication(kChallenge, chipAnswer(passport, kChallenge, test.passingDigest));
  EXPECT_TRUE(model->activeAuthenticationPassed());
  model->verifyActiveAuthentication(kChallenge, chipAnswer(passport, kChallenge, test.failingDigest));
  EXPECT_FALSE(model->activeAuthenticationPassed());
}

// Each OID is paired with the digest it must select. Without a DG14, SHA-256 passes and SHA-1
// fails.
INSTANTIATE_TEST_SUITE_P(
    Digests, EcDigestTest,
    ::testing::Values(EcDigestCase{"sha384", "0.4.0.127.0.7.1.1.4.1.4", "SHA384", "SHA256"},
                      EcDigestCase{"ripemd160", "0.4.0.127.0.7.1.1.4.1.6", "RIPEMD160", "SHA256"},
                      EcDigestCase{"noDataGroup14", std::nullopt, "SHA256", "SHA1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

namespace testing {
// Found by gtest for the key kind of the parameterised tests.
void PrintTo(TestPassportOptions::ActiveAuthKey key, std::ostream* os) { *os << nameOf(key); }
}  // namespace testing
}  // namespace Quellora
