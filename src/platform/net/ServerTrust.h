#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// What a server presented in its TLS handshake, for the session's trust hook.
struct ServerTrust {
  std::string host;                       // the host name (or address) of the request URL
  std::vector<Bytes> certificateChain;    // DER, leaf first, as the server sent it
};

// Decides during the handshake, on the sending thread, whether to go on with
// the server: true accepts it. A hook that throws refuses.
using ServerTrustHook = std::function<bool(const ServerTrust&)>;

}  // namespace Quellora::platform
