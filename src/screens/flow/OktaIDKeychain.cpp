/*
 * Reads and writes the Okta id through the standard keychain helper, under an account named after
 * the SDK's current environment.
 */
#include "screens/flow/OktaIDKeychain.h"

#include "quellora/Environment.h"
#include "quellora/QuelloraSDK.h"
#include "service/KeychainHelper.h"

namespace Quellora {

std::string OktaIDKeychain::account() {
  return "oktaUserId_" + std::string(rawValue(QuelloraSDK::shared().environment()));
}

std::optional<std::string> OktaIDKeychain::stored() {
  auto value = KeychainHelper::standard().getString(account());
  // An empty stored string is reported as absent, so it never pre-fills the entry field.
  if (value && value->empty()) return std::nullopt;
  return value;
}

void OktaIDKeychain::store(const std::string& oktaID) { KeychainHelper::standard().set(oktaID, account()); }


}  // namespace Quellora
