/*
 * Converts a KeychainStatus to and from its raw integer status code.
 */
#include "platform/keychain/KeychainStatus.h"

#include <array>

namespace Quellora::platform {

int32_t rawValue(KeychainStatus status) { return static_cast<int32_t>(status); }

}  // namespace Quellora::platform

namespace Quellora {

template <>
std::optional<platform::KeychainStatus> fromRawValue<platform::KeychainStatus>(int64_t raw) {
  using platform::KeychainStatus;
  // Must list every enumerator: a raw value matching none of them, such as -1, gives nothing.
  constexpr std::array all{KeychainStatus::success,       KeychainStatus::ioFailure,     KeychainStatus::badParameter,
                           KeychainStatus::notAvailable,  KeychainStatus::duplicateItem, KeychainStatus::itemNotFound,
                           KeychainStatus::decodeFailed};
  for (KeychainStatus status : all) {
    if (platform::rawValue(status) == raw) return status;
  }
  return std::nullopt;
}

}  // namespace Quellora
