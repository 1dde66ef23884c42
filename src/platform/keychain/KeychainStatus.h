#pragma once

#include <cstdint>
#include <optional>

#include "quellora/RawValue.h"

namespace Quellora::platform {

// Result of a keychain operation; the raw values are the platform's status codes.
enum class KeychainStatus : int32_t {
  success = 0,
  ioFailure = -36,         // the database could not be read or written
  badParameter = -50,      // an attribute that does not belong to the item class, or a missing one
  notAvailable = -25291,   // the store could not be opened (unreadable, corrupt or bad device key)
  duplicateItem = -25299,  // an item with the same identifying attributes exists
  itemNotFound = -25300,
  decodeFailed = -26275,   // an item does not open under the device key: tampered, or sealed by another key
};

int32_t rawValue(KeychainStatus status);

}  // namespace Quellora::platform

namespace Quellora {
template <>
std::optional<platform::KeychainStatus> fromRawValue<platform::KeychainStatus>(int64_t raw);
}  // namespace Quellora
