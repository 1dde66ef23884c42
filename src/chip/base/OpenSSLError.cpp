/*
 * Builds each OpenSSLError's message from its kind and reason. descriptionOf picks a prefix,
 * whether to end with "!", and a note for translators; describe joins prefix, reason and any "!"
 * and localizes the whole line. The error also keeps its kind and the raw reason.
 */
#include "chip/base/OpenSSLError.h"

#include "chip/base/LocalizedErrorText.h"

namespace Quellora {

namespace {
struct Description {
  const char* prefix;
  // When true, "!" is appended after the reason.
  bool exclaims;
  const char* comment;
};

Description descriptionOf(OpenSSLError::Kind kind) {
  using Kind = OpenSSLError::Kind;
  switch (kind) {
    case Kind::UnableToGetX509CertificateFromPKCS7:
      return {"Unable to read the SOD PKCS7 Certificate. ", false, "UnableToGetPKCS7CertificateForSOD"};
    case Kind::UnableToVerifyX509CertificateForSOD:
      return {"Unable to verify the SOD X509 certificate. ", false, "UnableToVerifyX509CertificateForSOD"};
    case Kind::VerifyAndReturnSODEncapsulatedData:
      return {"Unable to verify the SOD Datagroup hashes. ", false, "UnableToGetSignedDataFromPKCS7"};
    case Kind::UnableToReadECPublicKey:
      return {"Unable to read ECDSA Public key  ", true, "UnableToReadECPublicKey"};
    case Kind::UnableToExtractSignedDataFromPKCS7:
      return {"Unable to extract Signer data from PKCS7  ", true, "UnableToExtractSignedDataFromPKCS7"};
    case Kind::VerifySignedAttributes:
      return {"Unable to Verify the SOD SignedAttributes  ", true, "UnableToExtractSignedDataFromPKCS7"};
    case Kind::UnableToParseASN1:
      return {"Unable to parse ASN1  ", true, "UnableToParseASN1"};
    case Kind::UnableToDecryptRSASignature:
      return {"DatUnable to decrypt RSA Signature ", true, "UnableToDecryptRSSignature"};
  }
  // A value outside the listed kinds gets no prefix and no "!", so the message is just the reason.
  return {"", false, ""};
}

std::string describe(OpenSSLError::Kind kind, const std::string& reason) {
  Description d = descriptionOf(kind);
  // The lookup key includes the reason: UnableToParseASN1 with "bad tag" looks up "Unable to parse
  // ASN1  bad tag!".
  return localizedErrorText(d.prefix + reason + (d.exclaims ? "!" : ""), d.comment);
}
}  // namespace

// The Error base is built before reason_, so describe reads the reason before it is moved.
OpenSSLError::OpenSSLError(Kind kind, std::string reason)
    : Error(describe(kind, reason)), kind_(kind), reason_(std::move(reason)) {}

}  // namespace Quellora
