#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/ClientIdentity.h"
#include "platform/net/ServerTrust.h"

struct ssl_st;
struct x509_store_ctx_st;

namespace Quellora::platform {

// The TLS side of the connections to one host: what every new connection is
// set up with, and what the last handshake showed (for the error mapping).
// Each connection's OpenSSL context keeps it alive as long as it needs it.
class TLSContext {
 public:
  TLSContext(std::string host, std::optional<ClientIdentity> identity, ServerTrustHook hook,
             ClientCertificateHook certificateHook);

  // Sets up a new connection's SSL_CTX: client identity, trust hook, alert watch.
  // False when the identity cannot be installed.
  static bool install(void* sslContext, const std::shared_ptr<TLSContext>& context);

  bool hasTrustHook() const { return static_cast<bool>(hook_); }

  // Clears what the previous transfer saw.
  void resetObservations();
  bool trustRefused() const { return trustRefused_; }
  // The server's chain was accepted (by the hook, or else by the system store)
  // in this transfer's handshake: only then is the server who it claims to be.
  bool serverAccepted() const { return serverAccepted_; }
  bool certificateRequested() const { return certificateRequested_; }
  // The client-certificate hook cancelled the server's request in this transfer's handshake.
  bool challengeCancelled() const { return challengeCancelled_; }
  // The description code of the last fatal alert the server sent, or -1.
  int fatalAlertReceived() const { return fatalAlert_; }

 private:
  static int verifyWithHook(x509_store_ctx_st* store, void* self);
  static int verifyWithStore(x509_store_ctx_st* store, void* self);
  static int noteCertificateRequest(ssl_st* ssl, void* self);
  static void noteAlert(const ssl_st* ssl, int where, int value);

  std::string host_;
  std::optional<ClientIdentity> identity_;
  ServerTrustHook hook_;
  ClientCertificateHook certificateHook_;
  std::atomic<bool> trustRefused_{false};
  std::atomic<bool> serverAccepted_{false};
  std::atomic<bool> certificateRequested_{false};
  std::atomic<bool> challengeCancelled_{false};
  std::atomic<int> fatalAlert_{-1};
};

}  // namespace Quellora::platform
