#pragma once

#include "platform/keychain/KeychainAttributes.h"
#include "platform/keychain/KeychainItemClass.h"
#include "platform/keychain/KeychainMatchLimit.h"

namespace Quellora::platform {

// Selects items of one class by the attributes present in `match`. The limit
// applies to searches; update and remove act on every match.
struct KeychainQuery {
  KeychainItemClass itemClass = KeychainItemClass::genericPassword;
  KeychainAttributes match;
  KeychainMatchLimit limit = KeychainMatchLimit::one;
};

}  // namespace Quellora::platform
