/*
 * Checks the SOD reader against signed objects that the test PKI builds around one fixed LDS
 * security object. It covers the accessors that pull content, digest and signature parts out of
 * the PKCS#7 signed data, and the signer key and certificate lookup with and without certificates
 * or CRLs. It also covers the errors for malformed structures. extractionFailure reduces a call to
 * the reason of an extraction error, a marker for any other OpenSSLError, or nothing when the call
 * succeeds.
 */
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <functional>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/Hashes.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/SOD.h"
#include "testing/support/DocumentPKI.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora {
namespace {

using testing::Der;
using testing::DocumentPKI;

const Bytes& securityObject() {
  // Built once and shared by every test; it holds two 32-byte hashes, for groups 1 and 2.
  static const Bytes content =
      testing::ldsSecurityObject("2.16.840.1.101.3.4.2.1", {{1, Bytes(32, 0x11)}, {2, Bytes(32, 0x22)}});
  return content;
}

Bytes sodFile(const DocumentPKI::Party& signer, const testing::SodOptions& options = {}) {
  // The 0x77 outer tag makes the parser treat the file as the SOD.
  return testing::Tlv::encode(
      0x77, testing::makeSod(securityObject(), signer.certificate.get(), signer.key.get(), options));
}

// Exceptions other than OpenSSLError are not caught and reach the test.
std::optional<std::string> extractionFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const OpenSSLError& error) {
    if (error.kind() == OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7) return error.reason();
    return "other OpenSSLError";
  }
  return std::nullopt;
}

TEST(SODTest, AccessorsReadTheSignedDataParts) {
  Bytes file = sodFile(DocumentPKI::shared().ecdsaP256Signer());
  auto parsed = DataGroupParser().parseDG(file);
  auto* sod = dynamic_cast<SOD*>(parsed.get());
  ASSERT_NE(sod, nullptr);
  EXPECT_EQ(sod->datagroupType(), DataGroupId::SOD);
  // The body is the file minus its tag and length bytes, and the certificate data accessor returns
  // that same body.
  EXPECT_EQ(sod->pkcs7CertificateData(), sod->body());
  EXPECT_EQ(Bytes(file.end() - static_cast<std::ptrdiff_t>(sod->body().size()), file.end()), sod->body());

  EXPECT_EQ(sod->getEncapsulatedContent(), securityObject());
  EXPECT_EQ(sod->getEncapsulatedContentDigestAlgorithm(), "sha256");
  EXPECT_EQ(sod->getSignatureAlgorithm(), "ecdsa-with-SHA256");
  // The message digest attribute must equal the SHA-256 of the encapsulated security object.
  EXPECT_EQ(sod->getMessageDigestFromSignedAttributes(), calcSHA256Hash(securityObject()));
  EXPECT_FALSE(sod->getSignature().empty());

  Bytes attributes = sod->getSignedAttributes();
  ASSERT_GT(attributes.size(), 2u);
  // Signed attributes come back under the SET tag 0x31, the form that CMS signs, although the file
  // stores them under the implicit tag 0xA0. Re-tagging them with 0xA0 must give bytes found in
  // the body.
  EXPECT_EQ(attributes[0], 0x31);
  Bytes asStored = attributes;
  asStored[0] = 0xA0;
  EXPECT_NO_FATAL_FAILURE(testing::offsetOf(sod->body(), asStored));

  EVP_PKEY* key = sod->getPublicKey();
  ASSERT_NE(key, nullptr);
  // Repeated calls hand back one key object rather than a new one each time.
  EXPECT_EQ(sod->getPublicKey(), key);

  // Decoded once: the same certificates each time, the first one the signer's.
  const auto& certificates = sod->certificates();
  ASSERT_EQ(certificates.size(), 1u);
  EXPECT_EQ(&sod->certificates(), &certificates);
  EXPECT_EQ(X509_cmp(certificates.front()->cert(), DocumentPKI::shared().ecdsaP256Signer().certificate.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(key, X509_get0_pubkey(certificates.front()->cert())), 1);
}

// Certificates and CRLs are optional fields before the signer infos.
TEST(SODTest, SignerFoundWithoutCertificatesAndWithCrls) {
  const auto& pki = DocumentPKI::shared();
  testing::SodOptions noCertificates;
  noCertificates.includeSignerCertificate = false;
  // Without certificates the digest and the signature algorithm can still be read, but no public
  // key can be found.
  SOD bare(sodFile(pki.rsaSigner(), noCertificates));
  EXPECT_EQ(bare.getMessageDigestFromSignedAttributes(), calcSHA256Hash(securityObject()));
  EXPECT_EQ(bare.getSignatureAlgorithm(), "rsaEncryption");
  EXPECT_EQ(extractionFailure([&] { bare.getPublicKey(); }), "Unable to get public key");
  EXPECT_TRUE(bare.certificates().empty());

  // An empty revocation list signed by the CSCA, placed in the optional CRL field.
  openssl::Crl crl = testing::makeCrl(pki.csca().certificate.get(), pki.csca().key.get(), {});
  testing::SodOptions withCrls;
  withCrls.crls = {crl.get()};
  SOD listed(sodFile(pki.rsaSigner(), withCrls));
  EXPECT_EQ(listed.getMessageDigestFromSignedAttributes(), calcSHA256Hash(securityObject()));
  // 256 signature bytes match a 2048-bit RSA key.
  EXPECT_EQ(listed.getSignature().size(), 256u);
  EXPECT_NE(listed.getPublicKey(), nullptr);
}

TEST(SODTest, MalformedStructuresFailWithTheirReason) {
  // A ContentInfo with the signed-data identifier but no content. The constructor accepts it, and
  // each accessor fails only when called.
  Bytes contentInfoWithoutContent = Der::sequence({Der::oid("1.2.840.113549.1.7.2")});
  SOD empty(testing::Tlv::encode(0x77, contentInfoWithoutContent));
  for (const std::function<void()>& accessor :
       std::vector<std::function<void()>>{[&] { empty.getEncapsulatedContent(); },
                                          [&] { empty.getEncapsulatedContentDigestAlgorithm(); },
                                          [&] { empty.getSignedAttributes(); },
                                          [&] { empty.getMessageDigestFromSignedAttributes(); },
                                          [&] { empty.getSignature(); }, [&] { empty.getSignatureAlgorithm(); }}) {
    EXPECT_EQ(extractionFailure(accessor), "Data in invalid format");
  }

  // An eContent that is no OCTET STRING.
  Bytes signedData = Der::sequence({Der::integer(3), Der::set({}),
                                    Der::sequence({Der::oid("2.23.136.1.1.1"), Der::tlv(0xA0, Der::integer(5))}),
                                    Der::set({})});
  SOD wrongContent(testing::Tlv::encode(
      0x77, Der::sequence({Der::oid("1.2.840.113549.1.7.2"), Der::tlv(0xA0, signedData)})));
  EXPECT_EQ(extractionFailure([&] { wrongContent.getEncapsulatedContent(); }), "noDataReturned");
  // With no signer infos, the signature read fails as a format error rather than as missing data.
  EXPECT_EQ(extractionFailure([&] { wrongContent.getSignature(); }), "Data in invalid format");

  try {
    // The inner SEQUENCE declares five bytes but only one is present, so the constructor itself
    // fails to parse.
    SOD notDer(Bytes{0x77, 0x03, 0x30, 0x05, 0x00});
    ADD_FAILURE() << "no error";
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToParseASN1);
  }
}

}  // namespace
}  // namespace Quellora
