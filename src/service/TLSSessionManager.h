#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/net/ClientIdentity.h"
#include "quellora/Bytes.h"
#include "quellora/Environment.h"

namespace Quellora {

namespace platform {
class HTTPSession;
}

// Hands out the sessions the kit's service calls travel through: cached
// sessions presenting the client identity (mutual TLS) and without it, each
// pinned to the certificates of the kit's resource "api-cert-chain.pem" or,
// when the caller asks for no pinning, trusting no server. A cached session is
// only handed out for the same choice of both.
//
// The identity is read from the keychain items CertificateKeychainItems names
// for the current environment: the certificate's DER bytes (a generic password
// of the legacy service) as a first check, the RSA private key by its tag, then
// the identity labelled with the environment's label, whose certificate and key
// are presented.
//
// Dropping a cached session only stops handing it out: requests already running
// on it finish. Fields are guarded by one lock.
class TLSSessionManager {
 public:
  static TLSSessionManager& shared();

  // True when an identity is loaded, and for the current environment.
  bool hasCertificate();
  // The environment whose items are read: the facade's, a capitalised case named as its lower-case case.
  Environment currentEnvironment() const;
  // Reads the identity of the current environment; false (fields unchanged) when any part is missing.
  bool loadClientIdentity();
  // The cached session of the kind and pinning, or a new one. Never fails: without pins or
  // identity the session refuses every server or presents no certificate.
  std::shared_ptr<platform::HTTPSession> getSession(bool requiresTLS = false, bool usePinning = true);
  // Drops the cached mutual-TLS sessions.
  void invalidateTLSSession();
  // Drops both sessions and the identity, then loads the identity again.
  bool clearAndReloadIdentity();
  // The DER of each well-formed CERTIFICATE block, in file order.
  static std::vector<Bytes> convertPEMToCertificates(std::string_view pem);

  // Back to the initial state (tests).
  void resetForTesting();

  TLSSessionManager(const TLSSessionManager&) = delete;
  TLSSessionManager& operator=(const TLSSessionManager&) = delete;

 private:
  TLSSessionManager() = default;
  std::shared_ptr<platform::HTTPSession> buildSession(bool requiresTLS, bool usePinning);
  void prepareIdentity();
  static std::vector<Bytes> loadPins();
  void dropSessions();
  // The cache slot of a session kind.
  std::shared_ptr<platform::HTTPSession>& cached(bool requiresTLS, bool usePinning);

  std::recursive_mutex mutex_;
  std::optional<platform::ClientIdentity> clientIdentity_;
  bool certificateLoaded_ = false;
  // By pinning: [0] without, [1] with.
  std::shared_ptr<platform::HTTPSession> tlsSessions_[2];
  std::shared_ptr<platform::HTTPSession> nonTlsSessions_[2];
  std::optional<Environment> loadedEnvironment_;
};

}  // namespace Quellora
