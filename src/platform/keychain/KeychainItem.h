#pragma once

#include "platform/keychain/KeychainAttributes.h"
#include "platform/keychain/KeychainItemClass.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// One stored item: a generic password's value, a key's DER or a certificate's DER.
struct KeychainItem {
  KeychainItemClass itemClass = KeychainItemClass::genericPassword;
  KeychainAttributes attributes;
  Bytes data;

  bool operator==(const KeychainItem&) const = default;
};

}  // namespace Quellora::platform
