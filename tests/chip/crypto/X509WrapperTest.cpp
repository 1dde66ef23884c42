/*
 * Tests X509Wrapper's text views of a certificate: names, fingerprint, serial, algorithm names,
 * validity, PEM and the item dictionary. It also tests the label strings of CertificateItem.
 * Certificates come from the shared DocumentPKI hierarchy, either its fixed signers or new ones
 * issued with the P-256 signer's key and a chosen subject or serial. One test alters a DER byte
 * and reparses the result with d2i_X509. Several expected strings are the names held in that
 * hierarchy, so changing it changes these tests.
 */
#include "chip/crypto/X509Wrapper.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <regex>

#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/CertificateItem.h"
#include "chip/crypto/Hashes.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

using testing::DocumentPKI;

// Each call issues a new certificate with the P-256 signer's key. Empty options give the subject
// CN=Test,C=NL, as the release test below expects.
openssl::Certificate certificateWith(testing::CertificateOptions options) {
  const DocumentPKI& pki = DocumentPKI::shared();
  return pki.issue(pki.ecdsaP256Signer().key.get(), std::move(options));
}

// d2i_X509 moves cursor past what it reads. A failed parse leaves the Certificate empty, which the
// caller checks against nullptr.
openssl::Certificate fromDer(const Bytes& der) {
  const unsigned char* cursor = der.data();
  return openssl::Certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

TEST(X509WrapperTest, NoWrapperForNoCertificate) { EXPECT_EQ(X509Wrapper::make(nullptr), nullptr); }

TEST(X509WrapperTest, NamesInRfc2253Form) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> subject;
    const char* text;
  };
  // Names print in reverse order of their components. A comma inside a value and a leading # are
  // escaped with a backslash, and non-ASCII characters appear as backslash-hex escapes of their
  // UTF-8 bytes.
  const Row rows[] = {
      {{{"C", "NL"}, {"O", "Org"}, {"CN", "Signer"}}, "CN=Signer,O=Org,C=NL"},
      {{{"C", "NL"}, {"O", "Org, Inc"}}, "O=Org\\, Inc,C=NL"},
      {{{"CN", "#hash"}}, "CN=\\#hash"},
      {{{"C", "DE"}, {"CN", "M\xC3\xBCller"}}, "CN=M\\C3\\BCller,C=DE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    testing::CertificateOptions options;
    options.subject = row.subject;
    openssl::Certificate certificate = certificateWith(options);
    auto wrapper = X509Wrapper::make(certificate.get());
    EXPECT_EQ(wrapper->getSubjectName(), row.text);
    EXPECT_EQ(wrapper->getIssuerName(), "CN=Test CSCA,O=Quellora Test,C=NL");
  }
}

TEST(X509WrapperTest, FingerprintIsTheSha1OfTheDerInHexPairs) {
  const DocumentPKI& pki = DocumentPKI::shared();
  X509* certificate = pki.rsaSigner().certificate.get();
  auto fingerprint = X509Wrapper::make(certificate)->getFingerprint();
  ASSERT_TRUE(fingerprint);
  // 20 SHA-1 bytes make 40 hex digits, and with 19 colons that gives 59 characters.
  EXPECT_EQ(fingerprint->size(), 59u);
  EXPECT_TRUE(std::regex_match(*fingerprint, std::regex("([0-9A-F]{2}:){19}[0-9A-F]{2}")));
  // The expected text is rebuilt independently: SHA-1 over the DER, each byte as two hex digits,
  // joined with colons.
  std::string expected;
  for (uint8_t byte : calcSHA1Hash(testing::derOf(certificate))) {
    expected += (expected.empty() ? "" : ":") + binToHexRep(byte);
  }
  EXPECT_EQ(*fingerprint, expected);
}

TEST(X509WrapperTest, SerialNumberInHex) {
  struct Row {
    Bytes serial;
    const char* text;
  };
  // Serials print in hex without leading zeros. The nine-byte serial 2^64 does not fit a signed
  // 64-bit value and prints as -1, while 0x7FFFFFFFFFFFFFFF still prints in full.
  const Row rows[] = {
      {{0x01, 0xA2}, "1A2"},
      {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "7FFFFFFFFFFFFFFF"},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "-1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    testing::CertificateOptions options;
    options.serial = row.serial;
    openssl::Certificate certificate = certificateWith(options);
    EXPECT_EQ(X509Wrapper::make(certificate.get())->getSerialNumber(), row.text);
  }
}

TEST(X509WrapperTest, AlgorithmLongNames) {
  const DocumentPKI& pki = DocumentPKI::shared();
  auto rsa = X509Wrapper::make(pki.rsaSigner().certificate.get());
  EXPECT_EQ(rsa->getSignatureAlgorithm(), "sha256WithRSAEncryption");
  EXPECT_EQ(rsa->getPublicKeyAlgorithm(), "rsaEncryption");
  auto ec = X509Wrapper::make(pki.ecdsaP256Signer().certificate.get());
  EXPECT_EQ(ec->getPublicKeyAlgorithm(), "id-ecPublicKey");
  EXPECT_EQ(X509Wrapper::make(pki.rsaPssSigner().certificate.get())->getPublicKeyAlgorithm(), "rsassaPss");
}

TEST(X509WrapperTest, UnknownSignatureAlgorithmGivesTheNameOfNidZero) {
  Bytes der = testing::derOf(DocumentPKI::shared().rsaSigner().certificate.get());
  // Changing the last byte of the sha256WithRSAEncryption OID leaves an OID with no OpenSSL NID.
  // The algorithm name then falls back to NID 0, whose long name is "undefined".
  const Bytes sha256WithRsa = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};
  der[testing::offsetOf(der, sha256WithRsa) + sha256WithRsa.size() - 1] = 0x7F;
  openssl::Certificate certificate = fromDer(der);
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(X509Wrapper::make(certificate.get())->getSignatureAlgorithm(), "undefined");
}

TEST(X509WrapperTest, ItemsHoldEveryField) {
  const DocumentPKI& pki = DocumentPKI::shared();
  auto wrapper = X509Wrapper::make(pki.rsaSigner().certificate.get());
  auto items = wrapper->getItemsAsDict();
  // getItemsAsDict holds one entry for each of the eight CertificateItem values listed in the last
  // test, and the RSA signer's serial reads "10" in hex.
  EXPECT_EQ(items.size(), 8u);
  EXPECT_EQ(items[CertificateItem::fingerprint], wrapper->getFingerprint());
  EXPECT_EQ(items[CertificateItem::subjectName], "CN=Document Signer RSA,O=Quellora Test,C=NL");
  EXPECT_EQ(items[CertificateItem::serialNumber], "10");
  // Validity times use the OpenSSL ASN1_TIME print form: month abbreviation, space-padded day,
  // time, four-digit year and GMT.
  EXPECT_TRUE(std::regex_match(items[CertificateItem::notBefore], std::regex("[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} GMT")));
  EXPECT_TRUE(std::regex_match(items[CertificateItem::notAfter], std::regex("[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} GMT")));
}

TEST(X509WrapperTest, PemTextReadsBackAsTheSameCertificate) {
  X509* certificate = DocumentPKI::shared().brainpoolSigner().certificate.get();
  std::string pem = X509Wrapper::make(certificate)->certToPEM();
  // rfind starting at position 0 only tests whether the text begins with the PEM header.
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
  openssl::Bio bio = openssl::memoryBio(reinterpret_cast<const unsigned char*>(pem.data()), pem.size());
  openssl::Certificate read(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(X509_cmp(read.get(), certificate), 0);
}

TEST(X509WrapperTest, WrapperKeepsItsCertificateAfterTheOriginalIsReleased) {
  openssl::Certificate certificate = certificateWith({});
  auto wrapper = X509Wrapper::make(certificate.get());
  // The wrapper must still answer after the caller's handle is released, so make cannot depend on
  // the caller keeping the certificate alive.
  certificate.reset();
  EXPECT_EQ(wrapper->getSubjectName(), "CN=Test,C=NL");
}

TEST(CertificateItemTest, RawValuesAreTheLabels) {
  const std::pair<CertificateItem, const char*> rows[] = {
      {CertificateItem::fingerprint, "Certificate fingerprint"},
      {CertificateItem::issuerName, "Issuer"},
      {CertificateItem::subjectName, "Subject"},
      {CertificateItem::serialNumber, "Serial number"},
      {CertificateItem::signatureAlgorithm, "Signature algorithm"},
      {CertificateItem::publicKeyAlgorithm, "Public key algorithm"},
      {CertificateItem::notBefore, "Valid from"},
      {CertificateItem::notAfter, "Valid to"},
  };
  for (const auto& [item, label] : rows) {
    EXPECT_EQ(rawValue(item), label);
    EXPECT_EQ(fromRawValue<CertificateItem>(label), item);
  }
  // Labels match case-sensitively and in full: a lowercase "issuer" and the empty string map to no
  // item.
  EXPECT_EQ(fromRawValue<CertificateItem>("issuer"), std::nullopt);
  EXPECT_EQ(fromRawValue<CertificateItem>(""), std::nullopt);
}

}  // namespace
}  // namespace Quellora
