/*
 * Builds a throwaway P-256 PKI: a self-signed CSCA, and a document signer issued either by it or
 * by a second, unlisted CSCA. The master list holds only the first CSCA's PEM. Certificates are
 * kept as PEM and the signer key as PKCS#8 DER. signSecurityObject parses them again on each call
 * to produce CMS SignedData over the LDS security object. Every failure throws runtime_error
 * prefixed "test PKI: ".
 */
#include "testing/virtual_chip/TestPki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "testing/virtual_chip/TestKeys.h"

namespace Quellora::testing {
namespace {

struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct X509Free { void operator()(X509* c) const { X509_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct CmsFree { void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// Seconds in a day; validity offsets are counted in days from the current time.
constexpr long kDay = 24 * 60 * 60;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("test PKI: " + what); }

Pkey loadKey(const Bytes& der) {
  const unsigned char* cursor = der.data();
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size()));
  if (!info) fail("key");
  Pkey key(EVP_PKCS82PKEY(info));
  PKCS8_PRIV_KEY_INFO_free(info);
  return key;
}

// The context carries both issuer and subject, so the key identifiers can be computed. For a
// self-signed certificate the issuer is the certificate itself.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext || X509_add_ext(cert, ext, -1) != 1) fail("certificate extension");
  X509_EXTENSION_free(ext);
}

// issuer and issuerKey null: self-signed.
Cert makeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                     long notBeforeDays, long notAfterDays, long serial, bool ca) {
  Cert cert(X509_new());
  // The value 2 means X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBeforeDays * kDay);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfterDays * kDay);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("UT"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quellora Test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  // The authority key identifier is taken from the signer's subject key identifier. For a
  // self-signed certificate that identifier is added just before it, so this order must stay.
  X509* signer = issuer ? issuer : cert.get();
  addExtension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE,pathlen:0" : "critical,CA:FALSE");
  addExtension(cert.get(), signer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  // Signed with SHA-256, by the issuer's key when given, otherwise by the certificate's own key.
  if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) fail("certificate signature");
  return cert;
}

// The string copies the memory BIO's contents before the BIO is freed.
std::string pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

Cert readPem(const std::string& text) {
  Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

TestPki TestPki::make(const Options& options) {
  TestPki pki;
  TestKeys::Pair cscaPair = TestKeys::ec("prime256v1");
  Pkey cscaKey = loadKey(cscaPair.privateKey);
  Cert csca = makeCertificate("Quellora Test CSCA", cscaKey.get(), nullptr, nullptr, -365, 3650, 1, true);
  pki.cscaPem_ = pem(csca.get());
  // The master list holds only this CSCA, so a signer issued by the unlisted CSCA has no trusted
  // issuer.
  pki.masterListPem_ = pki.cscaPem_;

  Cert issuer;
  Pkey issuerKey;
  if (options.unlistedSigner) {
    Pkey otherKey = loadKey(TestKeys::ec("prime256v1").privateKey);
    issuer = makeCertificate("Quellora Unlisted CSCA", otherKey.get(), nullptr, nullptr, -365, 3650, 7, true);
    issuerKey = std::move(otherKey);
  } else {
    // The CSCA's PEM was already captured, so the certificate and key can move into the issuer
    // slots.
    issuer = std::move(csca);
    issuerKey = std::move(cscaKey);
  }
  TestKeys::Pair signerPair = TestKeys::ec("prime256v1");
  Pkey signerKey = loadKey(signerPair.privateKey);
  // An expired signer was valid from three years ago until one year ago. A normal one runs from 30
  // days ago to two years ahead.
  const long notBefore = options.expiredSigner ? -3 * 365 : -30;
  const long notAfter = options.expiredSigner ? -365 : 2 * 365;
  Cert signer = makeCertificate("Quellora Test Document Signer", signerKey.get(), issuer.get(), issuerKey.get(),
                                notBefore, notAfter, 2, false);
  pki.signerPem_ = pem(signer.get());
  pki.signerKey_ = signerPair.privateKey;
  return pki;
}

Bytes TestPki::signSecurityObject(const Bytes& ldsSecurityObject, bool corruptSignature) const {
  Cert signer = readPem(signerPem_);
  Pkey key = loadKey(signerKey_);
  // CMS_PARTIAL defers signing, so the content type and signer can be set before CMS_final.
  // CMS_BINARY avoids MIME text canonicalisation, and CMS_NOSMIMECAP leaves out the capabilities
  // attribute.
  const unsigned int flags = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
  Cms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  ASN1_OBJECT* type = OBJ_txt2obj("2.23.136.1.1.1", 1);
  const bool typed = cms && CMS_set1_eContentType(cms.get(), type) == 1;
  ASN1_OBJECT_free(type);
  if (!typed) fail("signed data");
  CMS_SignerInfo* info = CMS_add1_signer(cms.get(), signer.get(), key.get(), EVP_sha256(), flags);
  Bio content(BIO_new_mem_buf(ldsSecurityObject.data(), static_cast<int>(ldsSecurityObject.size())));
  if (!info || CMS_final(cms.get(), content.get(), nullptr, CMS_BINARY) != 1) fail("signing");
  // After CMS_final, the low bit of the second-to-last signature byte is flipped. The encoding
  // stays well-formed, but the signature no longer verifies.
  if (corruptSignature) {
    ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(info);
    unsigned char* bytes = ASN1_STRING_get0_data(signature) ? const_cast<unsigned char*>(ASN1_STRING_get0_data(signature)) : nullptr;
    int length = ASN1_STRING_length(signature);
    if (!bytes || length < 8) fail("no signature to spoil");
    bytes[length - 2] ^= 0x01;
  }
  unsigned char* der = nullptr;
  // i2d allocates the buffer, which is freed right after the bytes are copied.
  int length = i2d_CMS_ContentInfo(cms.get(), &der);
  if (length <= 0) fail("signed data encoding");
  Bytes out(der, der + length);
  OPENSSL_free(der);
  return out;
}

}  // namespace Quellora::testing
