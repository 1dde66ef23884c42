#pragma once

#include "platform/net/ServerTrust.h"

namespace Quellora {

// Judges a server by what it presented in its TLS handshake.
class CertificateValidating {
 public:
  virtual ~CertificateValidating() = default;
  // True accepts the server. Never throws.
  virtual bool validateServerTrust(const platform::ServerTrust& trust) const = 0;
  // The type's name, for the log.
  virtual const char* name() const = 0;
};

}  // namespace Quellora
