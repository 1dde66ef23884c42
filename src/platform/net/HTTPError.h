#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora::platform {

// A transfer that ended without a complete reply. The kind says why; the
// transport code and text are kept for diagnostics.
class HTTPError : public Error {
 public:
  enum class Kind {
    cancelled,                 // cancelled by the session, or the session was invalidated
    serverTrustRefused,        // the server's certificate chain was refused (trust hook or system store)
    clientCertificateRefused,  // the server refused or missed our client certificate
    tlsFailure,                // any other TLS failure (handshake, protocol, local certificate)
    timedOut,
    network,                   // resolve, connect, reset, nothing or a cut-off reply received
    invalidURL,
    responseTooLarge,          // the reply body passed the session's maximumBodyBytes
    other,
  };

  HTTPError(Kind kind, std::string detail, int transportCode = 0);

  Kind kind() const { return kind_; }
  // True for the three TLS kinds.
  bool isTLSFailure() const;
  const std::string& detail() const { return detail_; }
  // The libcurl result code, 0 when the failure did not come from libcurl.
  int transportCode() const { return transportCode_; }

  static const char* describe(Kind kind);

 private:
  Kind kind_;
  std::string detail_;
  int transportCode_;
};

}  // namespace Quellora::platform
