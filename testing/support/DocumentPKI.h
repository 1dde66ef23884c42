#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chip/crypto/OpenSslHandles.h"
#include "testing/support/TemporaryFolder.h"
#include "quellora/Bytes.h"

// A test PKI made at run time with OpenSSL: keys, certificates, master lists
// and document security objects (CMS SignedData over an LDS security object).
namespace Quellora::testing {

// RSA key pair of `bits` bits; with `type` "RSA-PSS" a key for RSA-PSS only.
openssl::Key generateRsaKey(int bits = 2048, const std::string& type = "RSA");
// EC key pair on a named curve ("P-256", "brainpoolP256r1", "P-384" ...).
openssl::Key generateEcKey(const std::string& curve);
// DH key pair of a named group; type "DH" or "DHX", group "ffdhe2048", "dh_2048_224" ...
openssl::Key generateDhKey(const std::string& type, const std::string& group);
// A fresh key pair in the domain (curve or DH group) of `domain`.
openssl::Key generateKeyInDomainOf(EVP_PKEY* domain);

struct CertificateOptions {
  // Name fields in encoding order, e.g. {{"C", "NL"}, {"O", "Org"}, {"CN", "Signer"}}.
  std::vector<std::pair<std::string, std::string>> subject = {{"C", "NL"}, {"CN", "Test"}};
  Bytes serial = {0x01};       // big-endian, positive
  long validFromDays = -1;     // from now
  long validToDays = 365;      // from now
  bool ca = false;
  std::string digest = "SHA256";
  bool pss = false;            // RSA-PSS signature by the issuer
};

// A certificate for `subjectKey` signed by `issuerKey`, issued by `issuer`
// (self-signed when `issuer` is null).
openssl::Certificate makeCertificate(EVP_PKEY* subjectKey, const CertificateOptions& options, X509* issuer,
                                     EVP_PKEY* issuerKey);

Bytes derOf(X509* certificate);
Bytes derOf(EVP_PKEY* key);  // SubjectPublicKeyInfo
// The certificates (and CRLs) as one PEM file: a CSCA master list.
void writePemFile(const std::filesystem::path& path, const std::vector<X509*>& certificates,
                  const std::vector<X509_CRL*>& crls = {});

// A CRL of `issuer`, signed with `issuerKey`, revoking the given certificates.
openssl::Crl makeCrl(X509* issuer, EVP_PKEY* issuerKey, const std::vector<X509*>& revoked);

// DER LDSSecurityObject (version 0) with the hash algorithm's dotted OID and
// (data-group number, hash) pairs.
Bytes ldsSecurityObject(const std::string& hashAlgorithmOid, const std::vector<std::pair<int, Bytes>>& hashes);

struct SodOptions {
  std::string digest = "SHA256";
  bool pss = false;
  // Replaces the SignerInfo's signature algorithm OID after signing.
  std::optional<int> signatureAlgorithmNid;
  bool includeSignerCertificate = true;
  std::vector<X509*> extraCertificates;
  std::vector<X509_CRL*> crls;  // the SignedData's crls field
};

// A DER ContentInfo of CMS SignedData with eContentType id-icao-ldsSecurityObject
// over `content`, signed by `signerKey` whose certificate is `signer`.
Bytes makeSod(const Bytes& content, X509* signer, EVP_PKEY* signerKey, const SodOptions& options = {});

// A signature over `data` with `digest` ("SHA256" ...): PKCS#1 v1.5 or RSA-PSS
// (salt as long as the digest) for RSA keys, DER ECDSA-Sig-Value for EC keys.
Bytes signBytes(EVP_PKEY* key, const std::string& digest, const Bytes& data, bool pss = false);

// Where `part` starts in `whole`; fails the test when it is not there.
size_t offsetOf(const Bytes& whole, const Bytes& part);

// A CSCA, document signers of each kind and a master list holding the CSCA,
// made once for the whole test program.
class DocumentPKI {
 public:
  struct Party {
    openssl::Key key;
    openssl::Certificate certificate;
  };

  static const DocumentPKI& shared();

  const Party& csca() const { return csca_; }
  const Party& rsaSigner() const { return rsaSigner_; }
  // Its key is an RSASSA-PSS key (the certificate names id-RSASSA-PSS).
  const Party& rsaPssSigner() const { return rsaPssSigner_; }
  const Party& ecdsaP256Signer() const { return ecdsaP256Signer_; }
  const Party& brainpoolSigner() const { return brainpoolSigner_; }
  const std::filesystem::path& masterList() const { return masterList_; }
  // A folder for files of the tests, removed at exit.
  const std::filesystem::path& folder() const { return folder_.path(); }

  // A signer certificate for `key` issued by the CSCA.
  openssl::Certificate issue(EVP_PKEY* key, CertificateOptions options) const;

 private:
  DocumentPKI();

  TemporaryFolder folder_{"quellora-pki"};
  Party csca_;
  Party rsaSigner_;
  Party rsaPssSigner_;
  Party ecdsaP256Signer_;
  Party brainpoolSigner_;
  std::filesystem::path masterList_;
};

}  // namespace Quellora::testing
