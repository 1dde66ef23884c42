/*
 * Turns the certificate held by an X509Wrapper into display texts through OpenSSL printing and
 * name lookups, where each getter gives none when OpenSSL yields nothing. getItemsAsDict gathers
 * whichever texts exist into a map keyed by CertificateItem. make takes its own reference on the
 * X509 and the destructor releases it, so the wrapper and the caller each free their own.
 */
#include "chip/crypto/X509Wrapper.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
std::optional<std::string> nameText(const X509_NAME* name) {
  if (name == nullptr) return std::nullopt;
  openssl::Bio bio = openssl::memoryBio();
  if (!bio) return std::nullopt;
  // The print result is ignored, so a failed print gives whatever text the BIO holds.
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
  return OpenSSLUtils::bioToString(bio.get());
}

std::optional<std::string> algorithmName(const ASN1_OBJECT* object) {
  if (object == nullptr) return std::nullopt;
  const char* name = OBJ_nid2ln(OBJ_obj2nid(object));
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> timeText(const ASN1_TIME* time) {
  if (time == nullptr) return std::nullopt;
  openssl::Bio bio = openssl::memoryBio();
  if (!bio) return std::nullopt;
  ASN1_TIME_print(bio.get(), time);
  return OpenSSLUtils::bioToString(bio.get());
}

std::string upperHex(int64_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The magnitude is negated in unsigned arithmetic, so INT64_MIN does not overflow; for example
  // -255 gives "-FF".
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  // The do-while makes zero print as "0" rather than an empty string.
  do {
    digits.insert(digits.begin(), kDigits[magnitude % 16]);
    magnitude /= 16;
  } while (magnitude != 0);
  return value < 0 ? "-" + digits : digits;
}
}  // namespace

std::shared_ptr<X509Wrapper> X509Wrapper::make(X509* with) {
  // shared_ptr is built from new because the constructor is private; a failed up-ref gives no
  // wrapper and so no later free.
  if (with == nullptr || X509_up_ref(with) != 1) return nullptr;
  return std::shared_ptr<X509Wrapper>(new X509Wrapper(with));
}

X509Wrapper::X509Wrapper(X509* cert) : cert_(cert) {}

X509Wrapper::~X509Wrapper() { X509_free(cert_); }

std::map<CertificateItem, std::string> X509Wrapper::getItemsAsDict() const {
  // Each accessor runs once here; the map orders entries by CertificateItem, not by this list.
  const std::pair<CertificateItem, std::optional<std::string>> items[] = {
      {CertificateItem::fingerprint, getFingerprint()},
      {CertificateItem::issuerName, getIssuerName()},
      {CertificateItem::subjectName, getSubjectName()},
      {CertificateItem::serialNumber, getSerialNumber()},
      {CertificateItem::signatureAlgorithm, getSignatureAlgorithm()},
      {CertificateItem::publicKeyAlgorithm, getPublicKeyAlgorithm()},
      {CertificateItem::notBefore, getNotBeforeDate()},
      {CertificateItem::notAfter, getNotAfterDate()},
  };
  std::map<CertificateItem, std::string> dict;
  for (const auto& [item, text] : items) {
    if (text) dict.emplace(item, *text);
  }
  return dict;
}

std::string X509Wrapper::certToPEM() const { return OpenSSLUtils::X509ToPEM(cert_); }

std::optional<std::string> X509Wrapper::getFingerprint() const {
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  // On a digest failure the text is empty but still present, so getItemsAsDict records an empty
  // fingerprint; SHA-1 otherwise gives 20 pairs.
  if (X509_digest(cert_, EVP_sha1(), digest, &length) != 1) length = 0;
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    if (i > 0) text += ":";
    text += binToHexRep(digest[i]);
  }
  return text;
}

std::optional<std::string> X509Wrapper::getNotBeforeDate() const { return timeText(X509_get0_notBefore(cert_)); }

std::optional<std::string> X509Wrapper::getNotAfterDate() const { return timeText(X509_get0_notAfter(cert_)); }

std::optional<std::string> X509Wrapper::getSerialNumber() const {
  // For example, serial 255 prints "FF".
  return upperHex(ASN1_INTEGER_get(X509_get0_serialNumber(cert_)));
}

std::optional<std::string> X509Wrapper::getSignatureAlgorithm() const {
  const X509_ALGOR* algorithm = X509_get0_tbs_sigalg(cert_);
  if (algorithm == nullptr) return std::nullopt;
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return algorithmName(object);
}

std::optional<std::string> X509Wrapper::getPublicKeyAlgorithm() const {
  ASN1_OBJECT* object = nullptr;
  X509_PUBKEY* key = X509_get_X509_PUBKEY(cert_);
  // X509_PUBKEY_get0_param yields the key's algorithm OID, which is then named like the signature
  // algorithm.
  if (key == nullptr || X509_PUBKEY_get0_param(&object, nullptr, nullptr, nullptr, key) != 1) return std::nullopt;
  return algorithmName(object);
}

std::optional<std::string> X509Wrapper::getIssuerName() const { return nameText(X509_get_issuer_name(cert_)); }

std::optional<std::string> X509Wrapper::getSubjectName() const { return nameText(X509_get_subject_name(cert_)); }

}  // namespace Quellora
