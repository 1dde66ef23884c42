// The signed-data checks of OpenSSLUtils: the document security object's signature.

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <climits>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"
#include "chip/crypto/SignatureScheme.h"
#include "chip/crypto/SignedDataSource.h"

namespace Quellora {

namespace {
// Every failure in this file raises the same error kind; only the reason text differs.
[[noreturn]] void fail(std::string reason) {
  throw OpenSSLError(OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData, std::move(reason));
}

// Null when the input buffer cannot be made or the bytes do not parse as DER CMS.
openssl::Cms parsedCms(const Bytes& der) {
  openssl::Bio input = openssl::memoryBio(der.data(), der.size());
  return input ? openssl::Cms(d2i_CMS_bio(input.get(), nullptr)) : nullptr;
}

// The scheme named by the first SignerInfo's algorithm identifiers; none when
// the structure or its identifiers cannot be read.
std::optional<SignatureScheme> signerScheme(const Bytes& signedData) {
  openssl::Cms cms = parsedCms(signedData);
  if (!cms) return std::nullopt;
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
  // A null stack gives a negative count and also ends here.
  if (sk_CMS_SignerInfo_num(signers) < 1) return std::nullopt;
  X509_ALGOR* digestAlgorithm = nullptr;
  X509_ALGOR* signatureAlgorithm = nullptr;
  // The algorithm pointers are borrowed from cms, so the scheme is built before cms is freed at
  // return.
  CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(signers, 0), nullptr, nullptr, &digestAlgorithm,
                           &signatureAlgorithm);
  return SignatureScheme::fromAlgorithms(signatureAlgorithm, digestAlgorithm);
}

Bytes pendingBytes(BIO* bio) {
  // Everything queued in the memory buffer is read; more than INT_MAX bytes is refused because
  // BIO_read counts in int.
  size_t pending = BIO_ctrl_pending(bio);
  if (pending > static_cast<size_t>(INT_MAX)) fail("CMS - Verification of P7 failed - unable to verify signature");
  Bytes bytes(pending);
  int read = pending > 0 ? BIO_read(bio, bytes.data(), static_cast<int>(pending)) : 0;
  // A failed or negative read leaves the result empty instead of holding unread zeros.
  bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return bytes;
}
}  // namespace

// Checks the CMS signature with signerCertificate as the only candidate signer and returns the
// encapsulated content that CMS_verify writes to the output buffer.
Bytes OpenSSLUtils::verifyAndReturnSODEncapsulatedDataUsingCMS(const Bytes& sodBody,
                                                               const X509Wrapper& signerCertificate) {
  openssl::Bio input = openssl::memoryBio(sodBody.data(), sodBody.size());
  if (!input) fail("CMS - Unable to allocate input buffer");
  openssl::Bio output = openssl::memoryBio();
  if (!output) fail("CMS - Unable to allocate output buffer");
  openssl::Cms cms(d2i_CMS_bio(input.get(), nullptr));
  if (!cms) fail("CMS - Verification of P7 failed - unable to create CMS");
  // Only the certificate that passed the chain check may stand for the signer;
  // the structure's own certificates are not searched.
  openssl::CertificateStack signer(sk_X509_new_null());
  // The stack frees its certificates when it goes, so the extra reference keeps the caller's
  // certificate alive afterwards.
  if (!signer || X509_up_ref(signerCertificate.cert()) != 1) fail("CMS - Unable to allocate input buffer");
  if (sk_X509_push(signer.get(), signerCertificate.cert()) <= 0) {
    // A failed push leaves the certificate outside the stack, so the extra reference is dropped
    // here by hand.
    X509_free(signerCertificate.cert());
    fail("CMS - Unable to allocate input buffer");
  }
  // No store is given and CMS_NO_SIGNER_CERT_VERIFY skips building a chain for the signer, so this
  // checks only the signature itself.
  if (CMS_verify(cms.get(), signer.get(), nullptr, nullptr, output.get(),
                 CMS_NO_SIGNER_CERT_VERIFY | CMS_NOINTERN) != 1) {
    fail("CMS - Verification of P7 failed - unable to verify signature");
  }
  ChipLogger::openSSL().debug("Verification successful\n");
  return pendingBytes(output.get());
}

// Checks the parsed parts of the SOD in two steps: the digest of the encapsulated content must
// equal the messageDigest signed attribute, then the signature must cover the signed attributes.
Bytes OpenSSLUtils::verifyAndReturnSODEncapsulatedData(SignedDataSource& sod) {
  Bytes content = sod.getEncapsulatedContent();
  std::string digestAlgorithm = sod.getEncapsulatedContentDigestAlgorithm();
  Bytes signedAttributes = sod.getSignedAttributes();
  Bytes messageDigest = sod.getMessageDigestFromSignedAttributes();
  Bytes signature = sod.getSignature();
  std::string signatureAlgorithm = sod.getSignatureAlgorithm();
  EVP_PKEY* key = sod.getPublicKey();
  // A digest mismatch fails before any signature work is done.
  if (calcHash(content, digestAlgorithm) != messageDigest) {
    fail("messageDigest Hash doesn't hatch that of the signed attributes");
  }
  // The scheme comes from the first SignerInfo's algorithm identifiers when pkcs7CertificateData
  // parses; otherwise from the signature algorithm name. value_or builds the named fallback in
  // either case.
  SignatureScheme scheme =
      signerScheme(sod.pkcs7CertificateData()).value_or(SignatureScheme::fromName(signatureAlgorithm));
  if (!scheme.verify(signedAttributes, signature, key)) fail("Unable to verify signature for signed attributes");
  // The content returned is the one whose digest was checked above.
  return content;
}

bool OpenSSLUtils::verifySignature(const Bytes& data, const Bytes& signature, EVP_PKEY* pubKey,
                                   std::string_view digestType) {
  // digestType is read as a scheme name, so the same strings that name a signature scheme work
  // here.
  return SignatureScheme::fromName(digestType).verify(data, signature, pubKey);
}

}  // namespace Quellora
