/*
 * Registers a member with the Okta registration endpoint and turns every outcome into an
 * OktaRegistrationResponse. The request is built and the URL resolved for appEnvironment(). A
 * start banner is logged and APIManager().registerOkta is called; then either the reply block or
 * an error block is logged. Failures are built locally with status "FAILURE" and an error text, so
 * no exception reaches the caller. The log helpers pass ids only through truncatedId and show the
 * e-mail address and phone number only through presentOrNil.
 */
#include "approval/OktaRegistrationManager.h"

#include <exception>

#include "approval/HostSettings.h"
#include "platform/foundation/Console.h"
#include "platform/net/HTTPError.h"
#include "quellora/LogManager.h"
#include "sdk/Utilities.h"
#include "service/APIManager.h"
#include "service/LogRedaction.h"
#include "service/TLSSessionManager.h"
#include "service/models/OktaRegistrationRequest.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "OktaRegistrationManager";

void info(const std::string& line) { logInfo(line, kSource); }
void error(const std::string& line) { logError(line, kSource); }

// Absent optional reply fields are logged as the text "nil".
std::string orNil(const std::optional<std::string>& value) { return value.value_or("nil"); }
std::string truncatedOrNil(const std::optional<std::string>& value) {
  return value ? truncatedId(*value) : std::string("nil");
}

// Only status and error are set; every other field keeps its default.
OktaRegistrationResponse failure(std::string error) {
  OktaRegistrationResponse response;
  response.status = "FAILURE";
  response.error = std::move(error);
  return response;
}

void logStart(const OktaRegistrationRequest& request, const platform::URL& url, Environment environment) {
  info("🔵🔵🔵 ========== OKTA REGISTRATION START ==========");
  info("🔵 Endpoint URL: " + url.absoluteString());
  info("🔵 Request Details:");
  info("🔵   - User ID: " + truncatedOrNil(request.userId));
  info("🔵   - User Email: " + presentOrNil(request.userEmail));
  info("🔵   - Phone Number: " + presentOrNil(request.phoneNumber));
  info("🔵   - Member ID: " + truncatedId(request.memberId));
  info("🔵 Environment: " + std::string(rawValue(environment)));
  info(std::string("🔵 mTLS Certificate Status: ") +
       (TLSSessionManager::shared().hasCertificate() ? "LOADED ✅" : "NOT LOADED ❌"));
  info("🔵🔵🔵 ===============================================");
}

// Entries are joined with ", ", e.g. {"a","b","c"} becomes "a, b, c"; an empty list gives "".
std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& entry : entries) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

void logReply(const OktaRegistrationResponse& reply, const std::string& memberId) {
  info("🟢🟢🟢 ========== OKTA REGISTRATION RESPONSE ==========");
  info("🟢 Status: " + orNil(reply.status));
  info("🟢 Message: " + orNil(reply.message));
  info("🟢 User ID: " + truncatedOrNil(reply.userId));
  info("🟢 Error: " + orNil(reply.error));
  info("🟢 Details: " + orNil(reply.details));
  info("🟢 Hint: " + orNil(reply.hint));
  info("🟢 Missing Fields: " + (reply.missing ? joined(*reply.missing) : std::string("nil")));
  info(std::string("🟢 Is Successful: ") + (reply.isSuccessful() ? "true" : "false"));
  info("🟢 Result Message: " + reply.resultMessage());
  info("🟢🟢🟢 ==================================================");
  // The full reply is logged either way; only this summary line switches between info and error.
  if (reply.isSuccessful()) {
    info("✅ Okta registration SUCCESSFUL for member: " + truncatedId(memberId));
  } else {
    error("❌ Okta registration FAILED: " + reply.resultMessage());
  }
}

// The error's type, domain and code as this kit names them.
struct ErrorIdentity {
  std::string type;
  std::string domain;
  int64_t code = 0;
};

// The code is the numeric value of the error's kind; any other exception reports type "Error" and
// code 0.
ErrorIdentity identify(const std::exception& failure) {
  if (const auto* api = dynamic_cast<const APIError*>(&failure)) {
    return {"APIError", "Quellora.APIError", static_cast<int64_t>(api->kind())};
  }
  if (const auto* http = dynamic_cast<const platform::HTTPError*>(&failure)) {
    return {"HTTPError", "Quellora.HTTPError", static_cast<int64_t>(http->kind())};
  }
  return {"Error", "Quellora.Error", 0};
}

// "Network error: " and the error's description, which a network APIError already begins with.
std::string networkErrorText(const std::exception& failure) {
  const auto* api = dynamic_cast<const APIError*>(&failure);
  if (api && api->kind() == APIError::Kind::networkError) return failure.what();
  // Every other error, including other APIError kinds and any HTTPError, gets the prefix added
  // here.
  return std::string("Network error: ") + failure.what();
}

void logFailure(const std::exception& failure) {
  const ErrorIdentity identity = identify(failure);
  error("🔴🔴🔴 ========== OKTA REGISTRATION ERROR ==========");
  error("🔴 Error Type: " + identity.type);
  error(std::string("🔴 Error Description: ") + failure.what());
  error("🔴 Full Error: " + identity.type + "(" + failure.what() + ")");
  if (const auto* api = dynamic_cast<const APIError*>(&failure)) error("🔴 API Error: " + api->caseText());
  error("🔴 NSError Domain: " + identity.domain);
  error("🔴 NSError Code: " + std::to_string(identity.code));
  // These lines only format text under NSError-style labels; no NSError object is made.
  error(std::string("🔴 NSError UserInfo: [NSLocalizedDescription: ") + failure.what() + "]");
  error("🔴🔴🔴 ================================================");
}
}  // namespace

OktaRegistrationManager& OktaRegistrationManager::shared() {
  static auto* instance = new OktaRegistrationManager();
  return *instance;
}

std::shared_ptr<const platform::DeviceInfo> OktaRegistrationManager::device() const { return HostSettings::device(); }

OktaRegistrationResponse OktaRegistrationManager::registerOktaUser(const std::optional<std::string>& userId,
                                                                   const std::optional<std::string>& userEmail,
                                                                   const std::optional<std::string>& phoneNumber,
                                                                   const std::string& memberId) const {
  const OktaRegistrationRequest request{userId, userEmail, phoneNumber, memberId};
  const Environment environment = HostSettings::appEnvironment();
  const auto url = Utilities::buildEndpointURL(ServiceTypes::OktaRegistration, environment);
  // With no URL, the failure comes back before the start banner and is printed rather than logged.
  if (!url) {
    platform::print("Error building Okta Registration endpoint url");
    return failure("Invalid endpoint configuration");
  }
  logStart(request, *url, environment);
  try {
    // The reply is returned unchanged whether or not isSuccessful() holds; only a thrown exception
    // becomes a local "FAILURE".
    const OktaRegistrationResponse reply = APIManager().registerOkta(*url, request);
    logReply(reply, memberId);
    return reply;
  } catch (const std::exception& thrown) {
    logFailure(thrown);
    return failure(networkErrorText(thrown));
  }
}

}  // namespace Quellora
