/*
 * Builds a test PKI at run time on OpenSSL: key pairs, X.509 certificates and CRLs, PEM master
 * lists, hand-encoded DER LDS security objects, and CMS SignedData over them. Failed OpenSSL steps
 * become exceptions through check, while offsetOf records a test failure instead.
 * DocumentPKI::shared makes one CSCA from a key file created by the build, issues the document
 * signers under it and writes it to a master list in its temporary folder; further certificates
 * come from issue.
 */
#include "testing/support/DocumentPKI.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace Quellora::testing {

namespace fs = std::filesystem;

namespace {
void check(bool ok, const char* what) {
  // Turns any failed OpenSSL step into an exception naming that step, so a broken fixture stops
  // the test instead of handing back a half-built object.
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what + " failed");
}

// Encodes one DER tag-length-value. A length below 128 takes one byte; a longer one takes 0x80
// ORed with the count of big-endian length bytes that follow. For example, a 300-byte value gets
// 0x82 0x01 0x2C.
Bytes tlv(uint8_t tag, const Bytes& value) {
  Bytes out{tag};
  size_t length = value.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    Bytes digits;
    for (size_t rest = length; rest != 0; rest >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(rest));
    out.push_back(static_cast<uint8_t>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
  }
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes oidDer(const std::string& dotted) {
  openssl::Asn1Object object(OBJ_txt2obj(dotted.c_str(), 1));
  check(object != nullptr, "OID");
  // The first call, with no buffer, returns the size of the whole encoding, tag and length
  // included; the second call fills the buffer.
  int length = i2d_ASN1_OBJECT(object.get(), nullptr);
  Bytes der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  i2d_ASN1_OBJECT(object.get(), &cursor);
  return der;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // Passing both issuer and subject lets the hash and keyid:always values read the subject's and
  // the issuer's keys, so the public key must be set before any extension is added.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

void sign(X509* certificate, EVP_PKEY* key, const CertificateOptions& options) {
  openssl::DigestContext context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  // The key context comes back owned by the digest context; it is kept only so RSA padding can be
  // switched to PSS.
  check(EVP_DigestSignInit_ex(context.get(), &keyContext, options.digest.c_str(), nullptr, nullptr, key, nullptr) == 1,
        "sign init");
  if (options.pss) {
    // PSS here uses a salt as long as the digest.
    check(EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) == 1, "PSS padding");
    check(EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) == 1, "PSS salt");
  }
  check(X509_sign_ctx(certificate, context.get()) > 0, "certificate signature");
}
}  // namespace

openssl::Key generateRsaKey(int bits, const std::string& type) {
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, type.c_str(), nullptr));
  EVP_PKEY* key = nullptr;
  // The first failing step short-circuits the chain and throws.
  check(context && EVP_PKEY_keygen_init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) == 1 && EVP_PKEY_generate(context.get(), &key) == 1,
        "RSA key generation");
  return openssl::Key(key);
}

openssl::Key generateEcKey(const std::string& curve) {
  openssl::Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve.c_str()));
  check(key != nullptr, "EC key generation");
  return key;
}

openssl::Key generateDhKey(const std::string& type, const std::string& group) {
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, type.c_str(), nullptr));
  // OSSL_PARAM takes a mutable pointer but only reads the name; a size of 0 lets the length be
  // taken from the terminating NUL.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(group.c_str()), 0),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* key = nullptr;
  check(context && EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_CTX_set_params(context.get(), params) == 1 &&
            EVP_PKEY_generate(context.get(), &key) == 1,
        "DH key generation");
  return openssl::Key(key);
}

openssl::Key generateKeyInDomainOf(EVP_PKEY* domain) {
  // A context made from an existing key takes over its domain parameters, so the new pair shares
  // that key's curve or group.
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, domain, nullptr));
  EVP_PKEY* key = nullptr;
  check(context && EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_generate(context.get(), &key) == 1,
        "key generation in a domain");
  return openssl::Key(key);
}

openssl::Certificate makeCertificate(EVP_PKEY* subjectKey, const CertificateOptions& options, X509* issuer,
                                     EVP_PKEY* issuerKey) {
  openssl::Certificate certificate(X509_new());
  check(certificate != nullptr, "certificate");
  X509* cert = certificate.get();
  // Version value 2 marks an X.509 v3 certificate, which the extensions below require.
  X509_set_version(cert, 2);
  // The serial bytes are read as unsigned big-endian, so {0x01, 0x00} gives serial 256.
  openssl::BigNum serial(BN_bin2bn(options.serial.data(), static_cast<int>(options.serial.size()), nullptr));
  check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr, "serial");
  X509_NAME* name = X509_get_subject_name(cert);
  for (const auto& [field, value] : options.subject) {
    check(X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) == 1,
          "name field");
  }
  // With a null issuer the certificate is self-issued: its issuer name is its own subject.
  X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509_time_adj_ex(X509_getm_notBefore(cert), static_cast<int>(options.validFromDays), 0, nullptr);
  X509_time_adj_ex(X509_getm_notAfter(cert), static_cast<int>(options.validToDays), 0, nullptr);
  X509_set_pubkey(cert, subjectKey);
  X509* issuing = issuer != nullptr ? issuer : cert;
  addExtension(cert, issuing, NID_subject_key_identifier, "hash");
  // A self-signed certificate gets no authority key identifier. An issued one copies the issuer's
  // subject key identifier, which every certificate made here carries.
  if (issuer != nullptr) addExtension(cert, issuing, NID_authority_key_identifier, "keyid:always");
  // Both extensions are critical: a CA may sign certificates and CRLs, while an end entity may
  // only make digital signatures.
  addExtension(cert, issuing, NID_basic_constraints, options.ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(cert, issuing, NID_key_usage, options.ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  // Without an issuer key the subject key signs, which yields a self-signed certificate.
  sign(cert, issuerKey != nullptr ? issuerKey : subjectKey, options);
  return certificate;
}

Bytes derOf(X509* certificate) {
  // Two-pass DER: the null-buffer call sizes the vector, and the second call writes into it and
  // advances the cursor.
  int length = i2d_X509(certificate, nullptr);
  check(length > 0, "certificate DER");
  Bytes der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  i2d_X509(certificate, &cursor);
  return der;
}

Bytes derOf(EVP_PKEY* key) {
  int length = i2d_PUBKEY(key, nullptr);
  check(length > 0, "public key DER");
  Bytes der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  i2d_PUBKEY(key, &cursor);
  return der;
}

void writePemFile(const fs::path& path, const std::vector<X509*>& certificates, const std::vector<X509_CRL*>& crls) {
  // The file is truncated and rewritten, with certificates first and then CRLs, each in the order
  // given.
  openssl::Bio bio(BIO_new_file(path.c_str(), "w"));
  check(bio != nullptr, "PEM file");
  for (X509* certificate : certificates) check(PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM write");
  for (X509_CRL* crl : crls) check(PEM_write_bio_X509_CRL(bio.get(), crl) == 1, "PEM CRL write");
}

openssl::Crl makeCrl(X509* issuer, EVP_PKEY* issuerKey, const std::vector<X509*>& revoked) {
  openssl::Crl crl(X509_CRL_new());
  check(crl != nullptr && X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2) == 1, "CRL");
  check(X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer)) == 1, "CRL issuer");
  // The CRL was last updated a day ago and is next due in thirty days. set1 copies the times, so
  // these owned originals are freed on return.
  std::unique_ptr<ASN1_TIME, void (*)(ASN1_TIME*)> lastUpdate(X509_time_adj_ex(nullptr, -1, 0, nullptr),
                                                              ASN1_TIME_free);
  std::unique_ptr<ASN1_TIME, void (*)(ASN1_TIME*)> nextUpdate(X509_time_adj_ex(nullptr, 30, 0, nullptr),
                                                              ASN1_TIME_free);
  check(X509_CRL_set1_lastUpdate(crl.get(), lastUpdate.get()) == 1, "CRL last update");
  check(X509_CRL_set1_nextUpdate(crl.get(), nextUpdate.get()) == 1, "CRL next update");
  for (X509* certificate : revoked) {
    X509_REVOKED* entry = X509_REVOKED_new();
    check(entry != nullptr, "CRL entry");
    check(X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(certificate)) == 1, "CRL serial");
    // Each entry takes the certificate's serial and uses the CRL's last update as its revocation
    // date; add0 hands ownership of the entry to the CRL.
    check(X509_REVOKED_set_revocationDate(entry, lastUpdate.get()) == 1, "CRL date");
    check(X509_CRL_add0_revoked(crl.get(), entry) == 1, "CRL add");
  }
  // Entries are sorted by serial before signing, since the signature covers their order. CRLs are
  // always signed with SHA-256.
  check(X509_CRL_sort(crl.get()) == 1, "CRL sort");
  check(X509_CRL_sign(crl.get(), issuerKey, EVP_sha256()) > 0, "CRL signature");
  return crl;
}

Bytes ldsSecurityObject(const std::string& hashAlgorithmOid, const std::vector<std::pair<int, Bytes>>& hashes) {
  Bytes hashList;
  for (const auto& [number, hash] : hashes) {
    // Each hash becomes SEQUENCE { INTEGER holding the group number as one byte, OCTET STRING
    // holding the hash }.
    Bytes entry = tlv(0x30, concat({tlv(0x02, {static_cast<uint8_t>(number)}), tlv(0x04, hash)}));
    hashList.insert(hashList.end(), entry.begin(), entry.end());
  }
  // The whole object is SEQUENCE { version INTEGER 0, AlgorithmIdentifier holding only the OID,
  // SEQUENCE of the hash entries }.
  return tlv(0x30, concat({tlv(0x02, {0x00}), tlv(0x30, oidDer(hashAlgorithmOid)), tlv(0x30, hashList)}));
}

Bytes makeSod(const Bytes& content, X509* signer, EVP_PKEY* signerKey, const SodOptions& options) {
  // CMS_BINARY keeps the content bytes unconverted, CMS_PARTIAL lets the empty SignedData be
  // filled in before CMS_final signs it, and CMS_NOSMIMECAP leaves out the S/MIME capabilities
  // attribute.
  unsigned int flags = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
  openssl::Cms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  check(cms != nullptr, "CMS");
  openssl::Asn1Object contentType(OBJ_txt2obj("2.23.136.1.1.1", 1));
  // Replaces the default data content type with the dotted OID above.
  check(CMS_set1_eContentType(cms.get(), contentType.get()) == 1, "eContentType");
  // CMS_NOCERTS keeps the signer certificate out of the certificates field. CMS_KEY_PARAM prepares
  // the signer's key context now, so its padding can be changed before the deferred signature is
  // made.
  unsigned int signerFlags = flags | (options.includeSignerCertificate ? 0 : CMS_NOCERTS) | (options.pss ? CMS_KEY_PARAM : 0);
  CMS_SignerInfo* signerInfo =
      CMS_add1_signer(cms.get(), signer, signerKey, EVP_get_digestbyname(options.digest.c_str()), signerFlags);
  check(signerInfo != nullptr, "signer");
  if (options.pss) {
    EVP_PKEY_CTX* keyContext = CMS_SignerInfo_get0_pkey_ctx(signerInfo);
    check(EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) == 1, "PSS padding");
    check(EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) == 1, "PSS salt");
  }
  for (X509* extra : options.extraCertificates) check(CMS_add1_cert(cms.get(), extra) == 1, "extra certificate");
  for (X509_CRL* crl : options.crls) check(CMS_add1_crl(cms.get(), crl) == 1, "CRL");
  openssl::Bio data = openssl::memoryBio(content.data(), content.size());
  check(CMS_final(cms.get(), data.get(), nullptr, flags) == 1, "CMS signature");
  if (options.signatureAlgorithmNid) {
    X509_ALGOR* signatureAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(signerInfo, nullptr, nullptr, nullptr, &signatureAlgorithm);
    // Only the algorithm identifier changes, to the given OID with NULL parameters; the signature
    // bytes stay as they were computed above.
    X509_ALGOR_set0(signatureAlgorithm, OBJ_nid2obj(*options.signatureAlgorithmNid), V_ASN1_NULL, nullptr);
  }
  openssl::Bio out = openssl::memoryBio();
  // Writes the DER ContentInfo into memory. The buffer stays owned by the BIO, so its bytes are
  // copied out.
  check(i2d_CMS_bio(out.get(), cms.get()) == 1, "CMS DER");
  BUF_MEM* buffer = nullptr;
  BIO_get_mem_ptr(out.get(), &buffer);
  return Bytes(buffer->data, buffer->data + buffer->length);
}

Bytes signBytes(EVP_PKEY* key, const std::string& digest, const Bytes& data, bool pss) {
  openssl::DigestContext context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  check(EVP_DigestSignInit_ex(context.get(), &keyContext, digest.c_str(), nullptr, nullptr, key, nullptr) == 1,
        "sign init");
  if (pss) {
    check(EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) == 1, "PSS padding");
    check(EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) == 1, "PSS salt");
  }
  size_t length = 0;
  // The first call, with no buffer, gives the maximum size; the second gives the actual size,
  // which for a DER ECDSA signature can be smaller, hence the resize.
  check(EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) == 1, "signature length");
  Bytes signature(length);
  check(EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) == 1, "signature");
  signature.resize(length);
  return signature;
}

size_t offsetOf(const Bytes& whole, const Bytes& part) {
  auto found = std::search(whole.begin(), whole.end(), part.begin(), part.end());
  if (found == whole.end()) {
    // This is a non-fatal gtest failure, so the test goes on with offset 0; an empty part is also
    // found at offset 0.
    ADD_FAILURE() << "bytes not found";
    return 0;
  }
  return static_cast<size_t>(found - whole.begin());
}

namespace {
// One of the RSA keys made for the test PKI at build time.
openssl::Key loadBuildTimeKey(const char* file) {
  // The directory comes from the build; a missing file throws through check the first time the
  // shared PKI is built.
  const std::string path = std::string(QUELLORA_TEST_KEYS_DIR) + "/" + file;
  openssl::Bio input(BIO_new_file(path.c_str(), "r"));
  check(input != nullptr, "test key file (made by the build)");
  openssl::Key key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "test key");
  return key;
}
}  // namespace

const DocumentPKI& DocumentPKI::shared() {
  // A function-local static: it is built on the first call, only once even across threads, and
  // kept until program exit.
  static const DocumentPKI pki;
  return pki;
}

DocumentPKI::DocumentPKI() {
  csca_.key = loadBuildTimeKey("csca-rsa.pem");
  CertificateOptions cscaOptions;
  cscaOptions.subject = {{"C", "NL"}, {"O", "Quellora Test"}, {"CN", "Test CSCA"}};
  cscaOptions.validToDays = 3650;
  cscaOptions.ca = true;
  csca_.certificate = makeCertificate(csca_.key.get(), cscaOptions, nullptr, nullptr);
  // The signers share C and O, differ in CN, carry distinct serials and are all issued by the
  // CSCA.
  auto signer = [this](openssl::Key key, const char* name, uint8_t serial) {
    CertificateOptions options;
    options.subject = {{"C", "NL"}, {"O", "Quellora Test"}, {"CN", name}};
    options.serial = {serial};
    openssl::Certificate certificate = issue(key.get(), options);
    return Party{std::move(key), std::move(certificate)};
  };
  rsaSigner_ = signer(loadBuildTimeKey("signer-rsa.pem"), "Document Signer RSA", 0x10);
  rsaPssSigner_ = signer(loadBuildTimeKey("signer-rsa-pss.pem"), "Document Signer RSA-PSS", 0x13);
  ecdsaP256Signer_ = signer(generateEcKey("P-256"), "Document Signer P-256", 0x11);
  brainpoolSigner_ = signer(generateEcKey("brainpoolP256r1"), "Document Signer brainpoolP256r1", 0x12);
  // folder_ is declared before the parties, so it already exists when the master list is written
  // into it.
  masterList_ = folder_.path() / "masterList.pem";
  writePemFile(masterList_, {csca_.certificate.get()});
}

openssl::Certificate DocumentPKI::issue(EVP_PKEY* key, CertificateOptions options) const {
  // Takes the options by value and signs with the CSCA key; the options' digest and pss settings
  // apply to that signature.
  return makeCertificate(key, options, csca_.certificate.get(), csca_.key.get());
}

}  // namespace Quellora::testing
