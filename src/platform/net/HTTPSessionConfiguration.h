#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/net/ClientIdentity.h"
#include "platform/net/ServerTrust.h"

namespace Quellora::platform {

// Settings of an HTTPSession, fixed when it is made. TLS is always 1.2 to 1.3.
struct HTTPSessionConfiguration {
  // Longest wait for a connection or for more data.
  std::chrono::milliseconds requestTimeout = std::chrono::seconds(60);
  // Longest time for a whole request, from sending it (once it has a connection)
  // to the last byte of the reply; also the longest wait for a free connection.
  std::chrono::milliseconds resourceTimeout = std::chrono::seconds(300);
  // Presented when a server asks for a client certificate.
  std::optional<ClientIdentity> clientIdentity;
  // When set, asked first each time a server asks for a client certificate.
  ClientCertificateHook clientCertificate;
  // When set, it alone decides whether a server is trusted (no system store,
  // no host-name check by the session). When empty, the system store and the
  // host name are checked.
  ServerTrustHook serverTrust;
  // Redirects followed per request (0: none; the 3xx reply is the result).
  // Redirect targets must be https.
  long maximumRedirects = 0;
  // Connections kept to one host (scheme, host and port); a request waits while
  // all are busy. At least one.
  size_t maximumConnectionsPerHost = 1;
  // A reply body longer than this fails with HTTPError::Kind::responseTooLarge.
  std::optional<size_t> maximumBodyBytes;

  // Pinning and a client identity mean nothing without TLS: such a session
  // refuses any scheme but https.
  bool onlyHTTPS() const { return serverTrust || clientIdentity || clientCertificate; }
};

}  // namespace Quellora::platform
