#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/device/DeviceInfo.h"
#include "platform/foundation/URL.h"
#include "quellora/Environment.h"
#include "sdk/ServiceTypes.h"
#include "service/KeychainHelper.h"

namespace Quellora {

// What the answer, test-push and Okta services read of the host's settings and the device.
struct HostSettings {
  // The "appEnvironment" user default; Sandbox when absent or not a raw value of Environment.
  static Environment appEnvironment();
  // The "accountNumber" user default; absent when missing, not text or empty.
  static std::optional<std::string> accountNumber();
  static std::shared_ptr<const platform::DeviceInfo> device();
  // The keychain service of the client certificate and the member ids.
  static KeychainHelper memberKeychain();
  // The device's vendor identifier, or "" when it has none.
  static std::string deviceId();
  // The member id enrolled for the facade's environment ("verification-" + its raw value in the
  // certificate's keychain service); absent when missing, empty or not UTF-8.
  static std::optional<std::string> enrolledMemberId();
  static std::string memberIdKey();
  // The endpoint of `type` for appEnvironment(), printed after `urlLabel`; without one it prints
  // `buildError` and throws APIError::invalidData.
  static platform::URL answerEndpoint(ServiceTypes type, const std::string& buildError, const std::string& urlLabel);
};

}  // namespace Quellora
