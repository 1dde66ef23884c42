/*
 * Reads and writes the demo home screen's stored state. The environment comes from the user
 * defaults. A member id is kept per environment in the keychain service, and the full name is kept
 * in the user defaults. A successful verification writes both, and authentication is allowed only
 * when both are present. Authentication outcomes are only printed to the console.
 */
#include "screens/auth/IntroHomeModel.h"

#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/QuelloraSDK.h"
#include "service/KeychainHelper.h"
#include "service/LogRedaction.h"

namespace Quellora {

namespace {
constexpr const char* kFullNameKey = "accountFullName";

// The service in which the verification round trip keeps the member id.
KeychainHelper memberIdStore() { return KeychainHelper(std::string(KeychainHelper::legacyService)); }
}  // namespace

IntroHomeModel IntroHomeModel::current() {
  // A missing or unrecognised raw value falls back to Staging.
  const auto raw = platform::Services::current().userDefaults()->string("appEnvironment");
  const auto environment = raw ? fromRawValue<Environment>(*raw) : std::nullopt;
  return {environment.value_or(Environment::Staging)};
}

// The key includes the environment, so each environment keeps its own member id: "verification-"
// followed by the environment's raw value.
std::string IntroHomeModel::memberIdKey() const { return "verification-" + std::string(rawValue(environment)); }

std::optional<std::string> IntroHomeModel::memberId() const { return memberIdStore().value(memberIdKey()); }

bool IntroHomeModel::hasFullName() {
  return platform::Services::current().userDefaults()->string(kFullNameKey).has_value();
}

bool IntroHomeModel::canAuthenticate() const { return hasFullName() && memberId().has_value(); }

QuelloraAuthenticationView::Configuration IntroHomeModel::authenticationConfiguration() const {
  // When there is no member id the configuration carries "UNKNOWN" instead.
  return {1,
          1,
          memberId().value_or("UNKNOWN"),
          QuelloraSDK::mapToVerificationEnvironment(environment),
          "Authentication Required",
          "Please authenticate to continue"};
}

std::string IntroHomeModel::verificationCompleted(const VerificationResult& result) const {
  // A failure writes nothing and returns the result's own message, or "Verification failed" when
  // it has none.
  if (!result.isSuccessful) return result.errorMessage.value_or("Verification failed");
  auto defaults = platform::Services::current().userDefaults();
  // A successful result without a name clears the stored one, so hasFullName turns false.
  if (result.fullName) {
    defaults->set(kFullNameKey, *result.fullName);
  } else {
    defaults->removeObject(kFullNameKey);
  }
  // A result without an account number leaves any stored member id as it was.
  if (result.accountNumber) {
    const std::string key = memberIdKey();
    try {
      memberIdStore().set(*result.accountNumber, key);
      platform::print("✅ IntroHomeView: Saved member ID to keychain with key: " + key);
    } catch (const KeychainHelper::KeychainError& error) {
      platform::print("❌ IntroHomeView: Failed to save member ID to keychain with key: " + key + " (" + error.what() +
                      ")");
    }
  }
  return "Verification successful! Account: " + result.accountNumber.value_or("N/A");
}

void IntroHomeModel::authenticationCompleted(const QuelloraAuthenticationView::AuthenticationResult& result) {
  if (!result.isSuccessful) {
    platform::print("❌ Authentication failed: " + result.errorMessage.value_or(result.message));
    return;
  }
  platform::print("✅ Authentication successful: " + result.message);
  // The account number is printed only after truncatedId, never in full.
  if (result.accountInfo) platform::print("   Account: " + truncatedId(result.accountInfo->accountNumber));
}

}  // namespace Quellora
