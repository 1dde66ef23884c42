/*
 * Checks DER's PEM writer, PEM-to-DER converter and certificate validator against OpenSSL. The
 * helpers build a self-signed X.509 certificate from the shared test key and serialise it both
 * ways: DER through i2d_X509 and PEM through OpenSSL's own writer. conversionFailure runs a
 * conversion that is expected to fail and returns the ASN1Error kind, so a table of bad inputs can
 * be checked in one loop.
 */
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <random>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "service/ASN1Error.h"
#include "sdk/Base64.h"
#include "service/DER.h"

using namespace Quellora;
using Quellora::testing::EvpKey;
using Quellora::testing::X509Certificate;

namespace {
// A self-signed certificate for the shared test key, valid from and to the given days from now.
X509Certificate makeCertificate(const char* commonName, long fromDays, long toDays) {
  // The same key provides the public key and signs, which together with the issuer set to the
  // subject makes the certificate self-signed.
  EvpKey key = Quellora::testing::toOpenSSL(Quellora::testing::sharedTestKey());
  X509Certificate certificate(X509_new(), X509_free);
  // Version fields count from zero, so 2 means an X.509 v3 certificate.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  // The offsets are in seconds, so fromDays -2 gives a notBefore two days in the past.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), fromDays * 86400);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), toDays * 86400);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  X509_set_pubkey(certificate.get(), key.get());
  // A failure inside a helper is still recorded against the calling test.
  EXPECT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);
  return certificate;
}

Bytes derOf(X509* certificate) {
  unsigned char* out = nullptr;
  // With out set to null, i2d_X509 allocates the buffer itself. A negative length marks failure
  // and is clamped to 0, which gives empty bytes.
  const int length = i2d_X509(certificate, &out);
  Bytes der(out, out + std::max(length, 0));
  OPENSSL_free(out);
  return der;
}

// OpenSSL's own PEM text: LF line ends, a final line break.
std::string pemOf(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  // The pointer refers into the BIO's own buffer, so the text is copied before BIO_free releases
  // it.
  const long length = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(length));
  BIO_free(bio);
  return text;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again. For example, "\n" becomes "\r\n" only once.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ASN1Error::Kind conversionFailure(const std::string& text) {
  try {
    DER::convertPEMToDER(bytesOf(text));
  } catch (const ASN1Error& error) {
    return error.kind();
  }
  // If the conversion succeeds, the failure is recorded and a kind the callers never expect is
  // returned, so their EXPECT_EQ also fails.
  ADD_FAILURE() << "converted: " << text;
  return ASN1Error::Kind::csrGenerationFailed;
}

class PEM : public ::testing::Test {
 protected:
  // Both certificates are self-signed. "issuer" is just a second, distinct certificate with a
  // longer validity.
  X509Certificate leaf = makeCertificate("leaf", -2, 30);
  X509Certificate issuer = makeCertificate("issuer", -2, 60);
};
}  // namespace

TEST(PEMEncoding, LinesOfSixtyFourCharacters) {
  const std::string sixtyFour(64, 'A');
  // 64 characters fill exactly one line, and no line break follows the END marker.
  EXPECT_EQ(DER::encodePEM(sixtyFour, "CERTIFICATE REQUEST"),
            "-----BEGIN CERTIFICATE REQUEST-----\n" + sixtyFour + "\n-----END CERTIFICATE REQUEST-----");
  // A 65th character starts a second line.
  EXPECT_EQ(DER::encodePEM(sixtyFour + "B", "X"), "-----BEGIN X-----\n" + sixtyFour + "\nB\n-----END X-----");
  // Empty content still leaves an empty line between the markers.
  EXPECT_EQ(DER::encodePEM("", "X"), "-----BEGIN X-----\n\n-----END X-----");
  const std::string twoLines(128, 'C');
  EXPECT_EQ(DER::encodePEM(twoLines, "X"),
            "-----BEGIN X-----\n" + twoLines.substr(0, 64) + "\n" + twoLines.substr(64) + "\n-----END X-----");
}

// Our PEM of a certificate's DER reads back with OpenSSL's PEM reader.
TEST_F(PEM, EncodedCertificateReadsBackWithOpenSSL) {
  const Bytes der = derOf(leaf.get());
  const std::string pem = DER::encodePEM(Base64::encode(der), "CERTIFICATE");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // The reader is OpenSSL's, so this checks the markers and line breaks that encodePEM writes.
  X509Certificate read(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
  BIO_free(bio);
  ASSERT_TRUE(read);
  EXPECT_EQ(derOf(read.get()), der);
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(pem)), der);
}

TEST_F(PEM, ConvertsTheFirstCertificateOfAChain) {
  const std::string chain = "Subject: leaf\n" + pemOf(leaf.get()) + pemOf(issuer.get());
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(chain)), derOf(leaf.get()));
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(pemOf(issuer.get()) + pemOf(leaf.get()))), derOf(issuer.get()));
}

// PEM with CR LF (or CR) line ends, and white space at line ends, is valid text.
TEST_F(PEM, AcceptsAllLineEnds) {
  const std::string lf = pemOf(leaf.get());
  const Bytes der = derOf(leaf.get());
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(replaceAll(lf, "\n", "\r\n"))), der);
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(replaceAll(lf, "\n", "\r"))), der);
  // Spaces and tabs before a line end are allowed.
  EXPECT_EQ(DER::convertPEMToDER(bytesOf(replaceAll(lf, "\n", " \t\r\n"))), der);
}

// Text without a whole certificate block holds no certificate: no empty or truncated result.
TEST_F(PEM, TextWithoutACompleteBlockFails) {
  const std::string pem = pemOf(leaf.get());
  // This keeps the BEGIN line and the body and drops the END marker.
  const std::string withoutEnd = pem.substr(0, pem.find("-----END"));
  // This drops the BEGIN line, leaving only the base64 body.
  const std::string body = withoutEnd.substr(withoutEnd.find('\n') + 1);
  for (const std::string& text : std::vector<std::string>{"", "no certificate here", body, withoutEnd,
                                  "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----",
                                  "-----END CERTIFICATE-----\n" + pem.substr(pem.find('\n') + 1),
                                  replaceAll(pem, "CERTIFICATE", "CERTIFICATE REQUEST")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(conversionFailure(text), ASN1Error::Kind::invalidData);
  }
}

TEST_F(PEM, DamagedTextFails) {
  const std::string pem = pemOf(leaf.get());
  // bodyStart is the first base64 character after the BEGIN line, so offset 5 falls inside the
  // first body line.
  const size_t bodyStart = pem.find('\n') + 1;
  std::string badCharacter = pem;
  badCharacter[bodyStart + 5] = '*';
  std::string missingCharacter = pem;
  missingCharacter.erase(bodyStart + 5, 1);
  std::string innerSpace = pem;
  // A space inside a line is refused, unlike trailing white space.
  innerSpace[bodyStart + 5] = ' ';
  std::string notUtf8 = pem;
  // The bytes are put before the BEGIN line, so the whole text is refused and not just the block.
  notUtf8.insert(0, "\xFF\xFE");
  for (const std::string& text : {badCharacter, missingCharacter, innerSpace, notUtf8}) {
    EXPECT_EQ(conversionFailure(text), ASN1Error::Kind::invalidData);
  }
}

TEST_F(PEM, ValidateCertificateChecksTheFormOnly) {
  const Bytes der = derOf(leaf.get());
  // Only the form is checked. Validity dates and trust play no part.
  EXPECT_TRUE(DER::validateCertificate(der));
  // Expired and self-signed still count as well-formed.
  EXPECT_TRUE(DER::validateCertificate(derOf(makeCertificate("expired", -60, -30).get())));

  // The fixed seed makes the random bytes the same on every run.
  std::mt19937 generator(7);
  Bytes random(der.size());
  for (auto& octet : random) octet = static_cast<uint8_t>(generator());
  EXPECT_FALSE(DER::validateCertificate(random));
  EXPECT_FALSE(DER::validateCertificate({}));
  // Dropping the last byte and appending one both fail, so the input must be exactly one complete
  // certificate.
  EXPECT_FALSE(DER::validateCertificate(Bytes(der.begin(), der.end() - 1)));
  Bytes trailing = der;
  trailing.push_back(0x00);
  EXPECT_FALSE(DER::validateCertificate(trailing));
}
