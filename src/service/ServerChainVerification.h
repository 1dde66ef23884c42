#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/net/ServerTrust.h"
#include "quellora/Bytes.h"

namespace Quellora {

// The outcome of verifying a server's chain: the verified chain (DER, leaf
// first, ending at an anchor) or why it failed.
struct ServerChainVerification {
  std::optional<std::vector<Bytes>> verifiedChain;
  std::string failure;

  // Builds a path from the presented leaf, through the other presented
  // certificates, to one of `anchors` (the only trust anchors; any of them may
  // be a CA or the leaf itself), for a TLS server named trust.host (DNS name or
  // IP address) at time `at`. Every certificate of the path must be valid then.
  static ServerChainVerification verify(const platform::ServerTrust& trust, const std::vector<Bytes>& anchors,
                                        platform::TimePoint at);
};

}  // namespace Quellora
