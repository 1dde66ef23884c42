#pragma once

#include <optional>
#include <string>

namespace Quellora {

// The Okta user id kept in the kit's keychain service, one item per environment:
// account "oktaUserId_" + the raw value of the facade's environment at the call.
struct OktaIDKeychain {
  static std::string account();
  // The stored id; absent when there is no item, it is empty or not UTF-8.
  // Throws KeychainHelper::KeychainError when the keychain cannot be read.
  static std::optional<std::string> stored();
  // Replaces the item; throws KeychainHelper::KeychainError when it cannot be written.
  static void store(const std::string& oktaID);
};

}  // namespace Quellora
