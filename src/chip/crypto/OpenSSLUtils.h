#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/KeyHandle.h"
#include "chip/crypto/X509Wrapper.h"
#include "quellora/Bytes.h"

typedef struct bio_st BIO;

namespace Quellora {

class SignedDataSource;

// The issuer certificate found by the chain check, or why there is none.
using IssuerCertificateResult = std::variant<std::shared_ptr<X509Wrapper>, OpenSSLError>;

// Operations built on OpenSSL for chip access and document checks. Key handles
// passed in stay the caller's; returned ones belong to the caller.
class OpenSSLUtils {
 public:
  // Errors, buffers and PEM text.

  // The calling thread's OpenSSL error queue as text; empties the queue.
  static std::string getOpenSSLError();
  // The bytes waiting in `bio` as text, up to the first zero byte; consumes them.
  static std::string bioToString(BIO* bio);
  static std::string X509ToPEM(X509* x509);
  static std::string pubKeyToPEM(EVP_PKEY* pubKey);
  // "" when the bytes are not DER PKCS#7.
  static std::string pkcs7DataToPEM(const Bytes& pkcs7);
  // The certificates of a signed (or signed-and-enveloped) PKCS#7 in their
  // order; raises UnableToGetX509CertificateFromPKCS7 when the bytes do not parse.
  static std::vector<std::shared_ptr<X509Wrapper>> getX509CertificatesFromPKCS7(const Bytes& pkcs7Der);

  // Chain check: verifies `x509` against the certificates of the PEM file
  // `CAFile` with OpenSSL's default checks; gives the chain's trust anchor.
  static IssuerCertificateResult verifyTrustAndGetIssuerCertificate(const X509Wrapper& x509,
                                                                    const std::filesystem::path& CAFile);

  // Revocation check: true only when `x509` verifies up to a CRL-checked
  // chain and a CRL of the PEM file `revocationList` revokes it. The file's
  // certificates, and `issuer` when given, build the chain.
  static bool isCertificateRevoked(const X509Wrapper& x509, const X509Wrapper* issuer,
                                   const std::filesystem::path& revocationList);

  // Signed data. Both return the encapsulated content when the signature holds
  // and raise VerifyAndReturnSODEncapsulatedData otherwise.

  // OpenSSL's CMS verification of the DER ContentInfo `sodBody` with exactly
  // `signerCertificate` (the one that passed the chain check) as the signer.
  static Bytes verifyAndReturnSODEncapsulatedDataUsingCMS(const Bytes& sodBody, const X509Wrapper& signerCertificate);
  // Content digest against the messageDigest attribute, then the signature over
  // the signed attributes with the signer's key. The digest and padding come
  // from the first SignerInfo's algorithm identifiers (RSA-PSS parameters
  // included), or from the signature algorithm's name when those cannot be read.
  static Bytes verifyAndReturnSODEncapsulatedData(SignedDataSource& sod);
  // Verifies `signature` over `data`; the digest (and RSA-PSS) comes from the
  // algorithm name `digestType`, SHA-256 when it names no digest. ECDSA
  // signatures with a superfluous leading zero in an INTEGER are repaired first.
  static bool verifySignature(const Bytes& data, const Bytes& signature, EVP_PKEY* pubKey, std::string_view digestType);

  // The text dump of DER `data`, one line per element; raises UnableToParseASN1.
  static std::string ASN1Parse(const Bytes& data);

  // Public keys and raw signatures.

  // DER SubjectPublicKeyInfo of an RSA / EC key; both raise UnableToReadECPublicKey.
  static KeyHandle readRSAPublicKey(const Bytes& data);
  static KeyHandle readECPublicKey(const Bytes& data);
  // The RSA or EC key of a DER SubjectPublicKeyInfo, decoded once; null for anything else.
  static KeyHandle readRSAOrECPublicKey(const Bytes& data);
  // s^e mod n of the signature, modulus-long, no padding checked;
  // raises UnableToDecryptRSASignature.
  static Bytes decryptRSASignature(const Bytes& signature, EVP_PKEY* pubKey);
  // A plain ECDSA signature (r then s, equally long) over `data`.
  static bool verifyECDSASignature(EVP_PKEY* publicKey, const Bytes& signature, const Bytes& data,
                                   std::string_view digestType = "");

  // Key agreement and OIDs.

  // DER of a dotted numeric OID (tag 06); empty for any other text.
  static Bytes asn1EncodeOID(std::string_view oid);
  // DH: the public value, minimal big-endian; EC: the encoded point. Empty for
  // other key types, none when the key's parts cannot be read.
  static std::optional<Bytes> getPublicKeyData(EVP_PKEY* from);
  // A public key in the domain of `params` (DH, DHX or EC) from its bytes; null
  // when the bytes are no valid public value of that domain (DH: 1 < y < p-1 and
  // y^q = 1 when q is known; EC: a point on the curve other than infinity).
  static KeyHandle decodePublicKeyFromBytes(const Bytes& pubKeyData, EVP_PKEY* params);
  // The DH (padded to the prime's length) or ECDH shared secret. A peer value
  // that fails the checks above, or any failed step, raises
  // ZUDIvevaravIrarazError InvalidDataPassed.
  static Bytes computeSharedSecret(EVP_PKEY* privateKeyPair, EVP_PKEY* publicKey);

  // The full 16-byte AES-CMAC (NIST SP 800-38B); the key's length picks AES-128,
  // -192 or -256. Any other key length, or an OpenSSL failure, gives an empty array.
  static Bytes generateAESCMAC(const Bytes& key, const Bytes& message);
};

}  // namespace Quellora
