/*
 * Reads what the answer services share: user defaults for the environment and account number, the
 * platform device for its vendor id, and the legacy keychain service for member ids. Nothing is
 * cached, so each call reads its source again.
 */
#include "approval/HostSettings.h"

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/Utilities.h"
#include "service/APIError.h"
#include "service/KeychainHelper.h"

namespace Quellora {

Environment HostSettings::appEnvironment() {
  const auto stored = platform::Services::current().userDefaults()->string("appEnvironment");
  if (!stored) return Environment::Sandbox;
  // A missing default and an unknown raw value both fall back to Sandbox.
  return fromRawValue<Environment>(*stored).value_or(Environment::Sandbox);
}

std::optional<std::string> HostSettings::accountNumber() {
  auto stored = platform::Services::current().userDefaults()->string("accountNumber");
  if (!stored || stored->empty()) return std::nullopt;
  return stored;
}

std::shared_ptr<const platform::DeviceInfo> HostSettings::device() { return platform::Services::current().device(); }

KeychainHelper HostSettings::memberKeychain() { return KeychainHelper(std::string(KeychainHelper::legacyService)); }

std::string HostSettings::deviceId() {
  return platform::Services::current().device()->identifierForVendor.value_or("");
}

std::string HostSettings::memberIdKey() {
  // Each environment has its own key, so each has its own enrolled member id; the key follows the
  // facade's environment, while answerEndpoint follows appEnvironment().
  return "verification-" + std::string(rawValue(QuelloraSDK::shared().environment()));
}

std::optional<std::string> HostSettings::enrolledMemberId() {
  auto stored = memberKeychain().value(memberIdKey());
  // A stored empty string counts as no member.
  if (!stored || stored->empty()) return std::nullopt;
  return stored;
}

platform::URL HostSettings::answerEndpoint(ServiceTypes type, const std::string& buildError,
                                          const std::string& urlLabel) {
  const auto url = Utilities::buildEndpointURL(type, appEnvironment());
  if (!url) {
    platform::print(buildError);
    // The message is printed first, then the throw leaves the caller to decide the outcome.
    throw APIError::invalidData();
  }
  platform::print(urlLabel + url->absoluteString());
  return *url;
}

}  // namespace Quellora
