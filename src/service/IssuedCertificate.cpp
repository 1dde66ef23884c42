/*
 * Checks a DER certificate against the generated private key with OpenSSL, in a fixed order:
 * exactly one parseable certificate, a public key matching the private key, notBefore at or before
 * now, and notAfter strictly after now. judge returns the reason for the first check that fails,
 * and problem wraps it so the OpenSSL error queue is cleared whatever the result. The OpenSSL
 * objects live in unique_ptrs with their free functions, so each early return releases them.
 */
#include "service/IssuedCertificate.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

#include "service/RSAKey.h"

namespace Quellora {

namespace {
using X509Pointer = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// d2i_X509 moves the cursor past the bytes it consumed. If the cursor stops short of the end,
// trailing bytes follow the certificate and it is rejected, so only a buffer holding exactly one
// certificate passes. Empty input fails to parse and yields null.
X509Pointer parse(const Bytes& der) {
  const unsigned char* cursor = der.data();
  X509Pointer certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
  if (certificate && cursor != der.data() + der.size()) certificate.reset();
  return certificate;
}

// Reloads the key from its external DER form as an RSA private key. The pointer is null when the
// key has no external form or OpenSSL rejects the bytes.
KeyPointer openSSLKey(const RSAKey& privateKey) {
  const auto der = privateKey.externalRepresentation();
  if (!der) return KeyPointer(nullptr, EVP_PKEY_free);
  const unsigned char* cursor = der->data();
  return KeyPointer(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der->size())), EVP_PKEY_free);
}

// The checks run in the order of the reasons; only the first failure is reported.
std::optional<std::string> judge(const Bytes& der, const RSAKey& privateKey, std::chrono::system_clock::time_point now) {
  const X509Pointer certificate = parse(der);
  if (!certificate) return "not one DER certificate";
  const KeyPointer key = openSSLKey(privateKey);
  // X509_check_private_key returns 1 only when the key pairs with the certificate's public key. A
  // key that cannot be loaded gives the same reason.
  if (!key || X509_check_private_key(certificate.get(), key.get()) != 1) return "it does not certify the generated key";
  // to_time_t drops sub-second precision, so the comparisons below work in whole seconds.
  std::time_t at = std::chrono::system_clock::to_time_t(now);
  // X509_cmp_time: -1 when the certificate's time is at or before `at`, 1 after, 0 when unreadable.
  if (X509_cmp_time(X509_get0_notBefore(certificate.get()), &at) != -1) return "it is not valid yet";
  // The end must be strictly after now. A certificate whose notAfter equals now, e.g. both at
  // 12:00:00, gets -1 and counts as expired, as does an unreadable time.
  if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &at) != 1) return "it has expired";
  return std::nullopt;
}
}  // namespace

// Public entry point; the verdict comes entirely from judge.
std::optional<std::string> IssuedCertificate::problem(const Bytes& der, const RSAKey& privateKey,
                                                      std::chrono::system_clock::time_point now) {
  auto found = judge(der, privateKey, now);
  // Runs after judge on every path, so errors queued by failed OpenSSL calls do not leak into
  // later OpenSSL users on this thread.
  ERR_clear_error();
  return found;
}

}  // namespace Quellora
