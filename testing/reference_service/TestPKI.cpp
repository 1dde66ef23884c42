/*
 * Builds a two-level EC P-256 PKI in memory with OpenSSL. The constructor makes a self-signed root
 * and an intermediate signed by it, each held as an Authority that owns key, certificate and DER.
 * Every certificate goes through the same steps: `draft` sets serial, validity, names and key,
 * `addExtension` adds the extensions, and the issuer's `sign` signs it and returns DER. Server
 * leaves come from the intermediate; client leaves and signed requests come from the root. Each
 * OpenSSL failure the code checks is thrown as Quellora::Error.
 */
#include "testing/reference_service/TestPKI.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "quellora/Error.h"

namespace Quellora::testing {

namespace {
using X509Pointer = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

[[noreturn]] void fail(const std::string& what) { throw Error("Test PKI: " + what); }

KeyPointer newKey() {
  // `EVP_EC_gen` returns null on failure, which is turned into an Error here.
  KeyPointer key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) fail("cannot make a key");
  return key;
}

Bytes derOf(X509* certificate) {
  // With a null output `i2d_X509` only reports the length; the second call writes into `der` and
  // advances `out`, a copy of the pointer.
  int length = i2d_X509(certificate, nullptr);
  if (length <= 0) fail("cannot encode a certificate");
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  i2d_X509(certificate, &out);
  return der;
}

Bytes pkcs8Of(EVP_PKEY* key) {
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(EVP_PKEY2PKCS8(key),
                                                                                PKCS8_PRIV_KEY_INFO_free);
  // A failed PKCS#8 conversion leaves `info` null, and a length of 0 then reaches `fail`.
  int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr) : 0;
  if (length <= 0) fail("cannot encode a key");
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  i2d_PKCS8_PRIV_KEY_INFO(info.get(), &out);
  return der;
}

void setName(X509_NAME* name, const std::string& commonName) {
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Quellora Test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject must both be set, because "hash" reads the subject's public key and
  // "keyid:always" reads the issuer's key identifier. So `draft` must have set the key first.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) fail("bad extension " + value);
  // `X509_add_ext` stores its own copy, so the extension built here is freed.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `publicKey` with a random serial, before its extensions.
X509Pointer draft(EVP_PKEY* publicKey, X509_NAME* subject, X509_NAME* issuer, const CertificateValidity& validity) {
  X509Pointer certificate(X509_new(), X509_free);
  // Version value 2 means X.509 v3, which is needed for extensions.
  X509_set_version(certificate.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the 128-bit serial positive as a DER INTEGER.
  serial[0] &= 0x7f;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(serial, sizeof serial, nullptr), BN_free);
  BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get()));
  ASN1_TIME_set(X509_getm_notBefore(certificate.get()), std::chrono::system_clock::to_time_t(validity.notBefore));
  ASN1_TIME_set(X509_getm_notAfter(certificate.get()), std::chrono::system_clock::to_time_t(validity.notAfter));
  // The names are copied into the certificate, which is why callers free their X509_NAME right
  // after `draft`.
  X509_set_subject_name(certificate.get(), subject);
  X509_set_issuer_name(certificate.get(), issuer);
  X509_set_pubkey(certificate.get(), publicKey);
  return certificate;
}

std::string joined(const std::vector<std::string>& dnsNames, const std::vector<std::string>& addresses) {
  std::string text;
  for (const auto& name : dnsNames) text += (text.empty() ? "" : ",") + ("DNS:" + name);
  for (const auto& address : addresses) text += (text.empty() ? "" : ",") + ("IP:" + address);
  return text;
}
}  // namespace

struct TestPKI::Authority {
  KeyPointer key{nullptr, EVP_PKEY_free};
  X509Pointer certificate{nullptr, X509_free};
  Bytes der;

  // Signing has to come last: any extension added afterwards would not be covered by the SHA-256
  // signature.
  Bytes sign(X509* issued) const {
    if (X509_sign(issued, key.get(), EVP_sha256()) <= 0) fail("cannot sign");
    return derOf(issued);
  }
};

TestPKI::TestPKI(const std::string& name) : root_(std::make_unique<Authority>()), intermediate_(std::make_unique<Authority>()) {
  auto validity = CertificateValidity::current();
  // The CAs stay valid one year past the end that `current()` gives.
  validity.notAfter += std::chrono::hours(24 * 365);

  root_->key = newKey();
  X509_NAME* rootName = X509_NAME_new();
  setName(rootName, name + " Root CA");
  // Self-signed: subject and issuer are the same name, and the root's extensions take the root
  // itself as issuer.
  root_->certificate = draft(root_->key.get(), rootName, rootName, validity);
  X509_NAME_free(rootName);
  X509* root = root_->certificate.get();
  addExtension(root, root, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(root, root, NID_key_usage, "critical,keyCertSign,cRLSign");
  // The root needs a subject key identifier, or the intermediate's "keyid:always" extension cannot
  // be built and `addExtension` fails.
  addExtension(root, root, NID_subject_key_identifier, "hash");
  root_->der = root_->sign(root);

  intermediate_->key = newKey();
  X509_NAME* intermediateName = X509_NAME_new();
  setName(intermediateName, name + " Intermediate CA");
  intermediate_->certificate = draft(intermediate_->key.get(), intermediateName, X509_get_subject_name(root), validity);
  X509_NAME_free(intermediateName);
  X509* intermediate = intermediate_->certificate.get();
  // `pathlen:0` lets the intermediate sign end-entity certificates but no further CAs.
  addExtension(intermediate, root, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(intermediate, root, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(intermediate, root, NID_subject_key_identifier, "hash");
  addExtension(intermediate, root, NID_authority_key_identifier, "keyid:always");
  intermediate_->der = root_->sign(intermediate);
}

TestPKI::~TestPKI() = default;

const Bytes& TestPKI::rootCertificate() const { return root_->der; }
const Bytes& TestPKI::intermediateCertificate() const { return intermediate_->der; }

TestCredential TestPKI::issueServerCertificate(const ServerOptions& options) const {
  KeyPointer key = newKey();
  X509_NAME* subject = X509_NAME_new();
  // The common name is the first DNS name, or "server" when no DNS names are given.
  setName(subject, options.dnsNames.empty() ? "server" : options.dnsNames.front());
  X509* issuer = intermediate_->certificate.get();
  X509Pointer leaf = draft(key.get(), subject, X509_get_subject_name(issuer), options.validity);
  X509_NAME_free(subject);
  addExtension(leaf.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf.get(), issuer, NID_key_usage, "critical,digitalSignature,keyAgreement");
  addExtension(leaf.get(), issuer, NID_ext_key_usage, "serverAuth");
  addExtension(leaf.get(), issuer, NID_authority_key_identifier, "keyid:always");
  // A subject alternative name is added only when some DNS name or IP address is given.
  if (std::string names = joined(options.dnsNames, options.ipAddresses); !names.empty())
    addExtension(leaf.get(), issuer, NID_subject_alt_name, names);
  // The chain is the leaf then the intermediate; with `includeRoot` the root follows.
  TestCredential credential{{intermediate_->sign(leaf.get()), intermediate_->der}, pkcs8Of(key.get())};
  if (options.includeRoot) credential.chain.push_back(root_->der);
  return credential;
}

// Client leaves are signed by the root directly, so their chain is the leaf then the root. No
// authority key identifier is added here.
TestCredential TestPKI::issueClientCertificate(const std::string& commonName, CertificateValidity validity) const {
  KeyPointer key = newKey();
  X509_NAME* subject = X509_NAME_new();
  setName(subject, commonName);
  X509* issuer = root_->certificate.get();
  X509Pointer leaf = draft(key.get(), subject, X509_get_subject_name(issuer), validity);
  X509_NAME_free(subject);
  addExtension(leaf.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf.get(), issuer, NID_key_usage, "critical,digitalSignature");
  addExtension(leaf.get(), issuer, NID_ext_key_usage, "clientAuth");
  return TestCredential{{root_->sign(leaf.get()), root_->der}, pkcs8Of(key.get())};
}

Bytes TestPKI::signCertificateRequest(const Bytes& requestDER, CertificateValidity validity) const {
  const unsigned char* in = requestDER.data();
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(
      d2i_X509_REQ(nullptr, &in, static_cast<long>(requestDER.size())), X509_REQ_free);
  // Trailing bytes after the request count as a parse failure: `in` must end exactly at the
  // buffer's end.
  if (!request || in != requestDER.data() + requestDER.size()) fail("the certificate request does not parse");
  EVP_PKEY* publicKey = X509_REQ_get0_pubkey(request.get());
  // The request must verify under the public key it carries itself.
  if (!publicKey || X509_REQ_verify(request.get(), publicKey) != 1) fail("the certificate request's signature is wrong");
  X509* issuer = root_->certificate.get();
  // The subject name and key come from the request; no extensions are taken from it, only the ones
  // added below.
  X509Pointer leaf = draft(publicKey, X509_REQ_get_subject_name(request.get()), X509_get_subject_name(issuer), validity);
  addExtension(leaf.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  addExtension(leaf.get(), issuer, NID_ext_key_usage, "clientAuth");
  return root_->sign(leaf.get());
}

}  // namespace Quellora::testing
