#pragma once

#include <optional>
#include <string>

#include "quellora/Bytes.h"
#include "quellora/Environment.h"
#include "service/CSRResult.h"
#include "service/KeychainHelper.h"

namespace Quellora {

struct CertificateKeychainItems;
struct LoadCertificateResponse;

// Enrols the device for a client certificate: an RSA key made here, a PKCS#10
// request naming the device, registration with the service, and storage of
// certificate and key under the current environment's keychain items
// (CertificateKeychainItems). TLSSessionManager loads the identity from them.
//
// Enrolment runs one at a time per environment, across all instances: a
// caller that finds a run going waits for it and shares its outcome.
// A certificate is stored only when it certifies the generated key and is
// valid on the services' clock; certificate and key are stored together or
// not at all.
class CertificateManager {
 public:
  static CertificateManager& shared();
  CertificateManager();

  CertificateManager(const CertificateManager&) = delete;
  CertificateManager& operator=(const CertificateManager&) = delete;

  // Returns at once when the certificate bytes and the private key are stored;
  // otherwise enrols (blocking). Throws the first failing step's error.
  void checkAndGenerateCertificate();
  // Enrols (blocking) even when a certificate is stored, for one the server
  // refused. What is stored is replaced only once a new certificate is in
  // hand; any failure leaves it as it was. Throws the first failing step's error.
  void renewCertificate();
  // Runs checkAndGenerateCertificate() in a background task; a failure is
  // printed. The manager must outlive the task (shared() always does).
  void generateCertificate();
  // True when the current environment's certificate bytes can be read.
  bool hasCertificate() const;
  // Deletes the current environment's certificate bytes, certificate item and
  // key; throws KeychainHelper::KeychainError when the bytes cannot be deleted.
  void removeCertificate() const;
  // Deletes the items of the five lower-case environments and the legacy key.
  void clearAllCredentials() const;

 private:
  static Environment currentEnvironment();
  static void log(const std::string& text);
  bool hasPrivateKey() const;
  // Leads a run, or waits for the one going and shares its outcome (a
  // renewal shares only another renewal's).
  void runOnce(bool renew) const;
  // The run once no other is going for the environment.
  void checkAndGenerate(const CertificateKeychainItems& items, bool renew) const;
  void enrol(const CertificateKeychainItems& items) const;
  void storeSignedCertificate(const CertificateKeychainItems& items, const std::string& certPemString,
                              const RSAKey& privateKey) const;
  void writeItems(const CertificateKeychainItems& items, const Bytes& certificate, const RSAKey& privateKey) const;
  void removeItems(const CertificateKeychainItems& items) const;
  static CSRResult generateCSR(const std::string& deviceId);
  static LoadCertificateResponse registerCSR(const std::string& csr, const std::string& deviceId);
  static RSAKey generatePrivateKey();
  static std::optional<Bytes> convertPEMToDER(const std::string& pem);
  static std::string deviceIdentifier();

  KeychainHelper keychain_;
};

}  // namespace Quellora
