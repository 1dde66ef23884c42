#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/net/ClientIdentity.h"
#include "platform/net/HTTPSessionConfiguration.h"
#include "platform/net/ServerTrust.h"
#include "service/CertificateValidating.h"

namespace Quellora {

// Answers a session's TLS questions: whether the server is trusted (its
// validators alone decide; with none, no server is) and whether to present the
// client identity when the server asks for one (without one the request is
// cancelled). Fixed at construction.
class SecureSessionDelegate {
 public:
  SecureSessionDelegate(std::vector<std::shared_ptr<const CertificateValidating>> validators,
                        std::optional<platform::ClientIdentity> clientIdentity);

  // The session's trust hook: true once one validator, asked in order, accepts.
  bool handleServerTrust(const platform::ServerTrust& trust) const;
  // The session's client-certificate hook: presents the identity, or cancels the challenge without one.
  bool handleClientCertificate() const;

  const std::optional<platform::ClientIdentity>& clientIdentity() const { return clientIdentity_; }

  // `base` with the delegate's trust hook and client identity; the hook keeps
  // the delegate alive as long as the session that holds it.
  static platform::HTTPSessionConfiguration sessionConfiguration(std::shared_ptr<const SecureSessionDelegate> delegate,
                                                                 platform::HTTPSessionConfiguration base = {});

 private:
  std::vector<std::shared_ptr<const CertificateValidating>> certificateValidators_;
  std::optional<platform::ClientIdentity> clientIdentity_;
};

}  // namespace Quellora
