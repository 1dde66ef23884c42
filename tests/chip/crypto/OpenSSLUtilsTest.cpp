/*
 * Tests the OpenSSLUtils helpers that read OpenSSL's error queue, drain memory BIOs into strings,
 * write PEM text and extract certificates from PKCS7 data. Signed structures come from
 * testing::makeSod, using the shared DocumentPKI RSA signer with options for which certificates go
 * in. certificatesFailure turns the expected OpenSSLError into its reason text, so each bad input
 * can be compared by message.
 */
#include "chip/crypto/OpenSSLUtils.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

using testing::DocumentPKI;

// Returns the reason of the thrown OpenSSLError and also expects the kind
// UnableToGetX509CertificateFromPKCS7. It returns "no error" when the call succeeds.
std::string certificatesFailure(const Bytes& bytes) {
  try {
    OpenSSLUtils::getX509CertificatesFromPKCS7(bytes);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToGetX509CertificateFromPKCS7);
    return error.reason();
  }
  return "no error";
}

Bytes signedData(testing::SodOptions options = {}) {
  const DocumentPKI& pki = DocumentPKI::shared();
  // The signed content is a minimal two-byte value, because these tests look only at certificates
  // and PEM output.
  return testing::makeSod(Bytes{0x30, 0x00}, pki.rsaSigner().certificate.get(), pki.rsaSigner().key.get(), options);
}

TEST(OpenSSLUtilsTest, ErrorQueueTextEmptiesTheQueue) {
  // The queue must be empty at the start, holding no error left by earlier code.
  EXPECT_EQ(OpenSSLUtils::getOpenSSLError(), "");
  const unsigned char garbage[] = {0x30, 0x05, 0x01};
  const unsigned char* cursor = garbage;
  // These three bytes cannot form a certificate, so the failure puts an error on the queue.
  EXPECT_EQ(d2i_X509(nullptr, &cursor, sizeof garbage), nullptr);
  std::string text = OpenSSLUtils::getOpenSSLError();
  EXPECT_NE(text, "");
  EXPECT_EQ(text.back(), '\n');
  // Reading the text also clears the queue, so a second call returns empty.
  EXPECT_EQ(OpenSSLUtils::getOpenSSLError(), "");
}

TEST(OpenSSLUtilsTest, BioTextStopsAtAZeroByteAndConsumesTheBytes) {
  openssl::Bio empty = openssl::memoryBio();
  EXPECT_EQ(OpenSSLUtils::bioToString(empty.get()), "");

  const unsigned char bytes[] = {'a', 'b', 0x00, 'c', 'd'};
  openssl::Bio bio = openssl::memoryBio(bytes, sizeof bytes);
  // The text stops at the zero byte, yet all five bytes are taken from the BIO, leaving nothing
  // pending.
  EXPECT_EQ(OpenSSLUtils::bioToString(bio.get()), "ab");
  EXPECT_EQ(BIO_ctrl_pending(bio.get()), 0u);
}

TEST(OpenSSLUtilsTest, PublicKeyPemReadsBackAsTheSameKey) {
  EVP_PKEY* key = DocumentPKI::shared().ecdsaP256Signer().key.get();
  std::string pem = OpenSSLUtils::pubKeyToPEM(key);
  EXPECT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  // Even for a signer key, no private key block is written.
  EXPECT_EQ(pem.find("PRIVATE"), std::string::npos);
  openssl::Bio bio = openssl::memoryBio(reinterpret_cast<const unsigned char*>(pem.data()), pem.size());
  openssl::Key read(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(read, nullptr);
  // Reading the PEM back gives a key that EVP_PKEY_eq finds equal to the original.
  EXPECT_EQ(EVP_PKEY_eq(read.get(), key), 1);
}

TEST(OpenSSLUtilsTest, Pkcs7Pem) {
  EXPECT_EQ(OpenSSLUtils::pkcs7DataToPEM(signedData()).rfind("-----BEGIN PKCS7-----\n", 0), 0u);
  // Empty or unparseable input gives an empty string rather than an exception.
  EXPECT_EQ(OpenSSLUtils::pkcs7DataToPEM(Bytes{}), "");
  EXPECT_EQ(OpenSSLUtils::pkcs7DataToPEM(Bytes{0x01, 0x02, 0x03}), "");
}

TEST(OpenSSLUtilsTest, CertificatesOfUnreadableBytesFail) {
  for (const Bytes& bytes : {Bytes{}, Bytes{0x04, 0x01, 0x00}, Bytes(64, 0x30)}) {
    // Each of these inputs fails at the DER read step with the same reason text.
    EXPECT_EQ(certificatesFailure(bytes), "Unable to read PKCS7 DER data");
  }
}

TEST(OpenSSLUtilsTest, StructuresWithoutCertificatesGiveNone) {
  // ContentInfo { id-data, [0] OCTET STRING "" }
  const Bytes data = {0x30, 0x0F, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                      0x0D, 0x01, 0x07, 0x01, 0xA0, 0x02, 0x04, 0x00};
  // A plain data ContentInfo carries no certificates, and that gives an empty list rather than an
  // error.
  EXPECT_TRUE(OpenSSLUtils::getX509CertificatesFromPKCS7(data).empty());
  testing::SodOptions noCertificates;
  noCertificates.includeSignerCertificate = false;
  EXPECT_TRUE(OpenSSLUtils::getX509CertificatesFromPKCS7(signedData(noCertificates)).empty());
}

TEST(OpenSSLUtilsTest, CertificatesInTheirOrderInTheStructureOutlivingIt) {
  const DocumentPKI& pki = DocumentPKI::shared();
  testing::SodOptions options;
  options.extraCertificates = {pki.ecdsaP256Signer().certificate.get(), pki.brainpoolSigner().certificate.get()};
  Bytes structure = signedData(options);
  auto certificates = OpenSSLUtils::getX509CertificatesFromPKCS7(structure);
  // The list holds the signer certificate plus the two extra ones.
  ASSERT_EQ(certificates.size(), 3u);
  size_t previous = 0;
  for (const auto& certificate : certificates) {
    // Each certificate's DER must occur later in the structure than the one before, so the list
    // follows structure order.
    size_t offset = testing::offsetOf(structure, testing::derOf(certificate->cert()));
    EXPECT_GT(offset, previous);
    previous = offset;
    // Reading a subject name after the extraction call has returned shows that each certificate
    // stays usable on its own.
    EXPECT_TRUE(certificate->getSubjectName().has_value());
  }
}

}  // namespace
}  // namespace Quellora
