/*
 * Tests the two ways a SOD, a CMS SignedData, is verified. verifyAndReturnSODEncapsulatedData
 * works step by step through a DerSignedDataSource, and verifyAndReturnSODEncapsulatedDataUsingCMS
 * hands the bytes and a given signer certificate to OpenSSL's CMS. testing::makeSod builds each
 * SOD over a fixed LDS security object, with the signer, digest, PSS use and signature algorithm
 * identifier set per row of kAlgorithms. stepByStepFailure and cmsFailure reduce the expected
 * VerifyAndReturnSODEncapsulatedData error to its reason text. The cases cover each algorithm,
 * tampering, non-CMS input, a forged signer certificate and a missing one.
 */
#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/objects.h>

#include <variant>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/X509Wrapper.h"
#include "testing/support/LogCapture.h"
#include "testing/support/DocumentPKI.h"
#include "tests/chip/crypto/support/DerSignedDataSource.h"

namespace Quellora {
namespace {

using testing::DerSignedDataSource;
using testing::SodOptions;
using testing::DocumentPKI;

const char* const kSha256Oid = "2.16.840.1.101.3.4.2.1";

Bytes ldsContent() {
  // Each call yields the same bytes, so a fresh call can be compared with the returned
  // encapsulated content. It holds 32-byte hashes for data groups 1, 2 and 14.
  return testing::ldsSecurityObject(kSha256Oid, {{1, Bytes(32, 0x11)}, {2, Bytes(32, 0x22)}, {14, Bytes(32, 0x33)}});
}

std::shared_ptr<X509Wrapper> wrap(const DocumentPKI::Party& party) { return X509Wrapper::make(party.certificate.get()); }

// Returns "passed" when nothing is thrown, which no expected reason equals.
std::string stepByStepFailure(const Bytes& sod) {
  DerSignedDataSource source(sod);
  try {
    OpenSSLUtils::verifyAndReturnSODEncapsulatedData(source);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData);
    return error.reason();
  }
  return "passed";
}

std::string cmsFailure(const Bytes& sod, const X509Wrapper& signer) {
  try {
    OpenSSLUtils::verifyAndReturnSODEncapsulatedDataUsingCMS(sod, signer);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData);
    return error.reason();
  }
  return "passed";
}

struct AlgorithmRow {
  const char* name;
  // A pointer to a DocumentPKI member function, so each row selects its signer through
  // (pki.*row.signer)().
  const DocumentPKI::Party& (DocumentPKI::*signer)() const;
  SodOptions options;
};

// Without a NID the SignerInfo names only rsaEncryption or rsassaPss, as a later test checks, so
// the digest is not in the signature algorithm.
SodOptions sodWith(const char* digest, bool pss = false, std::optional<int> signatureAlgorithmNid = std::nullopt) {
  SodOptions result;
  result.digest = digest;
  result.pss = pss;
  result.signatureAlgorithmNid = signatureAlgorithmNid;
  return result;
}

const AlgorithmRow kAlgorithms[] = {
    {"RSA PKCS#1 v1.5 SHA-256 as rsaEncryption", &DocumentPKI::rsaSigner, sodWith("SHA256")},
    // The signature algorithm names no digest: the signer's digest algorithm applies.
    {"RSA PKCS#1 v1.5 SHA-384 as rsaEncryption", &DocumentPKI::rsaSigner, sodWith("SHA384")},
    {"RSA PKCS#1 v1.5 SHA-1 as rsaEncryption", &DocumentPKI::rsaSigner, sodWith("SHA1")},
    {"sha256WithRSAEncryption", &DocumentPKI::rsaSigner, sodWith("SHA256", false, NID_sha256WithRSAEncryption)},
    {"sha512WithRSAEncryption", &DocumentPKI::rsaSigner, sodWith("SHA512", false, NID_sha512WithRSAEncryption)},
    {"RSASSA-PSS SHA-256", &DocumentPKI::rsaSigner, sodWith("SHA256", true)},
    // The hash is only in the PSS parameters.
    {"RSASSA-PSS SHA-384", &DocumentPKI::rsaSigner, sodWith("SHA384", true)},
    {"RSASSA-PSS SHA-512", &DocumentPKI::rsaSigner, sodWith("SHA512", true)},
    {"RSASSA-PSS key, SHA-256", &DocumentPKI::rsaPssSigner, sodWith("SHA256", true)},
    {"RSASSA-PSS key, SHA-384", &DocumentPKI::rsaPssSigner, sodWith("SHA384", true)},
    {"ECDSA P-256 SHA-256", &DocumentPKI::ecdsaP256Signer, sodWith("SHA256")},
    {"ECDSA P-256 SHA-384", &DocumentPKI::ecdsaP256Signer, sodWith("SHA384")},
    {"ECDSA brainpoolP256r1 SHA-256", &DocumentPKI::brainpoolSigner, sodWith("SHA256")},
    {"ECDSA brainpoolP256r1 SHA-224", &DocumentPKI::brainpoolSigner, sodWith("SHA224")},
};

// For every row, the step-by-step path returns the content and the SOD holds exactly one
// certificate, which chains to the master list. The CMS path with that certificate also returns
// the content and logs exactly one success line.
TEST(SignedDataVerificationTest, ValidSodOfEachAlgorithmPassesBothWaysAndItsChain) {
  const DocumentPKI& pki = DocumentPKI::shared();
  Bytes content = ldsContent();
  for (const AlgorithmRow& row : kAlgorithms) {
    SCOPED_TRACE(row.name);
    const DocumentPKI::Party& signer = (pki.*row.signer)();
    Bytes sod = testing::makeSod(content, signer.certificate.get(), signer.key.get(), row.options);
    DerSignedDataSource source(sod);
    EXPECT_EQ(OpenSSLUtils::verifyAndReturnSODEncapsulatedData(source), content);

    auto certificates = OpenSSLUtils::getX509CertificatesFromPKCS7(sod);
    ASSERT_EQ(certificates.size(), 1u);
    auto chain = OpenSSLUtils::verifyTrustAndGetIssuerCertificate(*certificates[0], pki.masterList());
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<X509Wrapper>>(chain));
    testing::LogCapture capture;
    EXPECT_EQ(OpenSSLUtils::verifyAndReturnSODEncapsulatedDataUsingCMS(sod, *certificates[0]), content);
    EXPECT_EQ(capture.messages(ChipLogger::openSSL().category()),
              std::vector<std::string>{"Verification successful\n"});
  }
}

TEST(SignedDataVerificationTest, DigestNamedOnlyByTheAlgorithmIdentifiersIsNotReplacedBySha256) {
  // What a name-only check would do: SHA-256 for "rsaEncryption" and "rsassaPss".
  const DocumentPKI& pki = DocumentPKI::shared();
  for (bool pss : {false, true}) {
    SCOPED_TRACE(pss ? "rsassaPss" : "rsaEncryption");
    Bytes sod = testing::makeSod(ldsContent(), pki.rsaSigner().certificate.get(), pki.rsaSigner().key.get(),
                                 sodWith("SHA384", pss));
    DerSignedDataSource source(sod);
    EXPECT_EQ(source.getSignatureAlgorithm(), pss ? "rsassaPss" : "rsaEncryption");
    // Verifying by name alone fails for a SHA-384 signature, yet the full step-by-step path below
    // returns the content. So that path takes the digest from the algorithm identifiers, not from
    // the name.
    EXPECT_FALSE(OpenSSLUtils::verifySignature(source.getSignedAttributes(), source.getSignature(),
                                               source.getPublicKey(), source.getSignatureAlgorithm()));
    EXPECT_EQ(OpenSSLUtils::verifyAndReturnSODEncapsulatedData(source), ldsContent());
  }
}

TEST(SignedDataVerificationTest, TamperedSodsFailBothWays) {
  const DocumentPKI& pki = DocumentPKI::shared();
  const DocumentPKI::Party& signer = pki.rsaSigner();
  Bytes content = ldsContent();
  Bytes sod = testing::makeSod(content, signer.certificate.get(), signer.key.get());
  auto certificate = wrap(signer);

  Bytes tamperedContent = sod;
  // Flipping the content's last byte leaves the signature over the attributes valid but breaks the
  // messageDigest comparison.
  tamperedContent[testing::offsetOf(sod, content) + content.size() - 1] ^= 0x01;

  // The last digit of the signing time, inside the signed attributes.
  Bytes signingTimeOid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
  Bytes tamperedAttribute = sod;
  // After the OID, 2 bytes skip the SET tag and length and 2 more the UTCTime tag and length. In
  // YYMMDDHHMMSSZ, index 11 is then the last seconds digit.
  size_t time = testing::offsetOf(sod, signingTimeOid) + signingTimeOid.size() + 2 + 2;
  ASSERT_EQ(sod[time - 2], 0x17);  // UTCTime
  tamperedAttribute[time + 11] ^= 0x01;

  Bytes tamperedSignature = sod;
  tamperedSignature.back() ^= 0x01;

  struct Row {
    const char* name;
    // A reference to the local Bytes above, which outlive the rows.
    const Bytes& sod;
    const char* stepByStep;
  };
  const Row rows[] = {
      {"content", tamperedContent, "messageDigest Hash doesn't hatch that of the signed attributes"},
      {"signed attribute", tamperedAttribute, "Unable to verify signature for signed attributes"},
      {"signature", tamperedSignature, "Unable to verify signature for signed attributes"},
  };
  // The step-by-step path tells a content change from a signature change; CMS gives one reason for
  // all three.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stepByStepFailure(row.sod), row.stepByStep);
    EXPECT_EQ(cmsFailure(row.sod, *certificate), "CMS - Verification of P7 failed - unable to verify signature");
  }
}

TEST(SignedDataVerificationTest, CmsRefusesBytesThatAreNoCms) {
  auto certificate = wrap(DocumentPKI::shared().rsaSigner());
  // An empty input, a lone INTEGER and 100 FF bytes all fail when the CMS is created, before any
  // signature check.
  for (const Bytes& bytes : {Bytes{}, Bytes{0x30, 0x03, 0x02, 0x01, 0x00}, Bytes(100, 0xFF)}) {
    EXPECT_EQ(cmsFailure(bytes, *certificate), "CMS - Verification of P7 failed - unable to create CMS");
  }
}

TEST(SignedDataVerificationTest, CmsVerifiesWithTheChainCheckedCertificateOnly) {
  const DocumentPKI& pki = DocumentPKI::shared();
  const DocumentPKI::Party& genuine = pki.rsaSigner();
  // A forger's certificate with the genuine signer's issuer and serial number,
  // so that it matches the SignerInfo's signer id just as well.
  openssl::Key forgedKey = testing::generateEcKey("P-256");
  testing::CertificateOptions forgedOptions;
  forgedOptions.subject = {{"C", "NL"}, {"CN", "Forger"}};
  forgedOptions.serial = {0x10};
  openssl::Certificate forged =
      testing::makeCertificate(forgedKey.get(), forgedOptions, pki.csca().certificate.get(), forgedKey.get());
  ASSERT_EQ(X509_issuer_and_serial_cmp(forged.get(), genuine.certificate.get()), 0);

  SodOptions withGenuine;
  withGenuine.extraCertificates = {genuine.certificate.get()};
  // The forged key signs, and the SOD also carries the genuine certificate, so two certificates
  // match the signer id.
  Bytes sod = testing::makeSod(ldsContent(), forged.get(), forgedKey.get(), withGenuine);

  // OpenSSL's own search among the SOD's certificates finds the forger's.
  openssl::Bio input = openssl::memoryBio(sod.data(), sod.size());
  openssl::Cms cms(d2i_CMS_bio(input.get(), nullptr));
  // Plain CMS_verify, with no certificate check, accepts the SOD.
  ASSERT_EQ(CMS_verify(cms.get(), nullptr, nullptr, nullptr, nullptr, CMS_NO_SIGNER_CERT_VERIFY), 1);

  auto genuineWrapper = wrap(genuine);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<X509Wrapper>>(
      OpenSSLUtils::verifyTrustAndGetIssuerCertificate(*genuineWrapper, pki.masterList())));
  // Given the genuine certificate that passed the chain check, the CMS path must refuse the forged
  // signature.
  EXPECT_EQ(cmsFailure(sod, *genuineWrapper), "CMS - Verification of P7 failed - unable to verify signature");
}

TEST(SignedDataVerificationTest, CmsRefusesACertificateThatIsNotTheSigners) {
  const DocumentPKI& pki = DocumentPKI::shared();
  Bytes sod = testing::makeSod(ldsContent(), pki.rsaSigner().certificate.get(), pki.rsaSigner().key.get());
  // An EC signer's certificate against an RSA-signed SOD gets the same signature failure text.
  EXPECT_EQ(cmsFailure(sod, *wrap(pki.ecdsaP256Signer())),
            "CMS - Verification of P7 failed - unable to verify signature");
}

TEST(SignedDataVerificationTest, StepByStepPassesTheSourcesOwnFailuresOn) {
  const DocumentPKI& pki = DocumentPKI::shared();
  SodOptions noCertificate;
  noCertificate.includeSignerCertificate = false;
  Bytes sod = testing::makeSod(ldsContent(), pki.rsaSigner().certificate.get(), pki.rsaSigner().key.get(),
                               noCertificate);
  DerSignedDataSource source(sod);
  // Without the signer certificate in the SOD, the source's own error kind,
  // UnableToExtractSignedDataFromPKCS7, reaches the caller unchanged.
  try {
    OpenSSLUtils::verifyAndReturnSODEncapsulatedData(source);
    FAIL() << "verified without a signer key";
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7);
  }
}

}  // namespace
}  // namespace Quellora
