#pragma once

#include "platform/keychain/KeychainItem.h"

namespace Quellora::platform {

// A certificate with the private key whose applicationLabel equals the
// certificate's publicKeyHash.
struct KeychainIdentity {
  KeychainItem certificate;
  KeychainItem privateKey;
};

}  // namespace Quellora::platform
