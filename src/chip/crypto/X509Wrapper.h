#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chip/crypto/CertificateItem.h"

typedef struct x509_st X509;

namespace Quellora {

// One X.509 certificate with its display texts. The wrapper holds its own
// reference to the certificate, so it stays valid whatever held it before.
class X509Wrapper {
 public:
  // A wrapper taking a reference of its own to `with`; none for null.
  static std::shared_ptr<X509Wrapper> make(X509* with);
  ~X509Wrapper();
  X509Wrapper(const X509Wrapper&) = delete;
  X509Wrapper& operator=(const X509Wrapper&) = delete;

  // The certificate, borrowed: valid while the wrapper lives.
  X509* cert() const { return cert_; }

  // The items whose accessor gives a text.
  std::map<CertificateItem, std::string> getItemsAsDict() const;
  std::string certToPEM() const;
  // SHA-1 fingerprint: upper-case hex pairs joined by ":".
  std::optional<std::string> getFingerprint() const;
  // OpenSSL's printed form of the validity dates.
  std::optional<std::string> getNotBeforeDate() const;
  std::optional<std::string> getNotAfterDate() const;
  // Upper-case hex, no leading zeros; -1 for a serial beyond a signed 64-bit value.
  std::optional<std::string> getSerialNumber() const;
  // OpenSSL's long names of the algorithms.
  std::optional<std::string> getSignatureAlgorithm() const;
  std::optional<std::string> getPublicKeyAlgorithm() const;
  // Distinguished names in RFC 2253 form, most specific field first.
  std::optional<std::string> getIssuerName() const;
  std::optional<std::string> getSubjectName() const;

 private:
  explicit X509Wrapper(X509* cert);

  X509* cert_;
};

}  // namespace Quellora
