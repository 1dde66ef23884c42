/*
 * Sends the member's decision on an authentication request, and reads and writes the
 * "appEnvironment" and "accountNumber" user defaults. The setters write the defaults directly,
 * while the getters read them back through HostSettings. As a result, stored text that is not a
 * raw Environment value reads as Sandbox, and an empty account number reads as "". Endpoint and
 * device both come from HostSettings.
 */
#include "quellora/AuthenticationResponseService.h"

#include <exception>

#include "approval/HostSettings.h"
#include "platform/foundation/Console.h"
#include "quellora/AuthenticationDecisionRequest.h"
#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "service/APIManager.h"
#include "service/KeychainHelper.h"

namespace Quellora {

AuthenticationResponseService& AuthenticationResponseService::shared() {
  static auto* instance = new AuthenticationResponseService();
  return *instance;
}

std::shared_ptr<const platform::DeviceInfo> AuthenticationResponseService::device() const {
  return HostSettings::device();
}

KeychainHelper AuthenticationResponseService::keychain() const { return HostSettings::memberKeychain(); }

Environment AuthenticationResponseService::appEnvironment() const { return HostSettings::appEnvironment(); }

void AuthenticationResponseService::setAppEnvironment(Environment environment) const {
  // The environment is stored as its raw value text, the form HostSettings::appEnvironment parses
  // back.
  platform::Services::current().userDefaults()->set("appEnvironment", std::string(rawValue(environment)));
}

std::string AuthenticationResponseService::accountNumber() const {
  return HostSettings::accountNumber().value_or("");
}

void AuthenticationResponseService::setAccountNumber(const std::string& accountNumber) const {
  platform::Services::current().userDefaults()->set("accountNumber", accountNumber);
}

std::optional<AuthenticationDecisionResultData> AuthenticationResponseService::sendAuthenticationResponse(
    const std::string& authenticationValue, std::optional<int64_t> requestId) const {
  try {
    auto member = HostSettings::enrolledMemberId();
    // The keychain member id for the facade's environment comes first, then the "accountNumber"
    // default; with neither, invalidData is thrown and caught below, giving absent.
    if (!member) member = HostSettings::accountNumber();
    if (!member) throw APIError::invalidData();
    const AuthenticationDecisionRequest request{requestId, *member,
                                                authenticationValue == "Approved" ? "APPROVED" : "DENIED", "",
                                                "Okta"};
    const platform::URL url = HostSettings::answerEndpoint(
        ServiceTypes::AuthenticationResponse, "Error building Authentication Response endpoint url",
        "Authentication Request Service EndPoint Url: ");
    return APIManager().authenticationResponse(url, request);
  } catch (const std::exception& error) {
    platform::print(std::string("Authentication error: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace Quellora
