// The typed calls of the verification, authentication, approval and Okta
// services. Their diagnostics show member, user and device ids truncated and
// e-mail addresses and phone numbers only as present or nil.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/net/HTTPSession.h"
#include "quellora/ApprovalRequest.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalResultData.h"
#include "quellora/AuthenticationDecisionRequest.h"
#include "quellora/AuthenticationDecisionResultData.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "service/APIManager.h"
#include "service/HealthCheckResponse.h"
#include "service/LambdaResponse.h"
#include "service/LogRedaction.h"
#include "service/TLSSessionManager.h"
#include "service/models/OktaRegistrationRequest.h"
#include "service/models/OktaRegistrationResponse.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "APIManager";

using LogFunction = void (*)(std::string_view, std::string_view);

// Logs `prefix` and the status with `log`, then fails with httpError.
template <class R>
APIManager::StatusHandler<R> failingHandler(std::string prefix, LogFunction log) {
  // The handler always throws, so R only satisfies the StatusHandler signature; the prefix is
  // moved into the lambda so it outlives the call that built it.
  return [prefix = std::move(prefix), log](int64_t status) -> R {
    // With the prefix "Authentication HTTP Error: " and status 503, this logs "Authentication HTTP
    // Error: 503" and then throws httpError(503).
    log(prefix + std::to_string(status), kSource);
    throw APIError::httpError(status);
  };
}

// Copies a string map into a flat JSON object of string values; an empty map still gives {} rather
// than null because the object is created explicitly.
nlohmann::json jsonBody(const std::map<std::string, std::string>& body) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : body) json[key] = value;
  return json;
}

// The verification reply on HTTP 200: a new response decoded from the body.
struct VerificationReply {
  std::shared_ptr<VerificationResponse> response;
  // Each decoded reply wraps a newly decoded response, unlike the shared instance that the failure
  // handler in verify returns.
  static VerificationReply decode(const nlohmann::json& json) { return {VerificationResponse::decode(json)}; }
};

nlohmann::json verificationBody(const VerificationRequest& request) {
  // Dereferences frontImageBase64, which verify checks first. Absent optional fields go out as
  // empty strings, and documentType goes out as a decimal string that defaults to "1", so
  // documentType 3 is sent as "3".
  nlohmann::json body = {{"frontImageBase64", *request.frontImageBase64},
                         {"backImageBase64", request.backImageBase64.value_or("")},
                         {"faceImageBase64", request.faceImageBase64.value_or("")},
                         {"documentType", std::to_string(request.documentType.value_or(1))},
                         {"deviceId", request.deviceId},
                         {"deviceModel", request.deviceModel.value_or("")},
                         {"fcmToken", request.fcmToken.value_or("")},
                         {"accountNumber", request.accountNumber}};
  // The oktaId key is added only when the SDK setting is on and the request has an id; otherwise
  // the key is absent rather than null.
  if (QuelloraSDK::shared().includeOktaIDInVerificationPayload() && request.oktaId) body["oktaId"] = *request.oktaId;
  return body;
}

// The three query items; the account number percent-encoded, or truncated for a log.
std::string authenticationQuery(const AuthenticationRequest& request, bool forLog) {
  // authenticate builds this query twice: the percent-encoded form goes into the request URL and
  // the truncated form only into the log.
  return "clientId=" + std::to_string(request.clientId) + "&clientGroupId=" + std::to_string(request.clientGroupId) +
         "&accountNumber=" +
         (forLog ? truncatedId(request.accountNumber) : platform::percentEncoded(request.accountNumber));
}

void logAuthenticationRequest(const platform::URL& url, const std::string& shownQuery,
                              const nlohmann::json& shownBody) {
  // The shown URL is the real URL without its query, plus the shown query, so the full account
  // number never reaches the log.
  const std::string shownUrl = platform::withoutQuery(url) + "?" + shownQuery;
  syslog("======== AUTHENTICATION REQUEST ========");
  syslog("URL: " + shownUrl);
  // An empty host prints as "nil".
  syslog("HOST: " + (url.host().empty() ? std::string("nil") : url.host()));
  syslog("PATH: " + url.path());
  syslog("QUERY: " + shownQuery);
  syslog("BODY: " + shownBody.dump());
  syslog("========================================");
  // The same shown URL and body also go to the warning log, beside the syslog block.
  logWarning("🔐 AUTHENTICATION URL: " + shownUrl, kSource);
  logWarning("🔐 AUTHENTICATION BODY: " + shownBody.dump(), kSource);
}

// The Okta reply: the envelope's status and the registration decoded from its body.
struct OktaEnvelopeReply {
  // Stays 0 unless decode sets it from the envelope.
  int64_t envelopeStatus = 0;
  OktaRegistrationResponse response;
  static OktaEnvelopeReply decode(const nlohmann::json& json) {
    // The registration is decoded from the envelope's body whatever its status; registerOkta
    // judges envelopeStatus only afterwards.
    const LambdaResponse envelope = LambdaResponse::decode(json);
    return {envelope.statusCode, OktaRegistrationResponse::decode(envelope.bodyJSON())};
  }
};

nlohmann::json redactedOktaBody(const OktaRegistrationRequest& request) {
  // The userId key is left out when absent, while userEmail and phoneNumber are always present as
  // present or nil.
  nlohmann::json body = {{"memberId", truncatedId(request.memberId)}};
  if (request.userId) body["userId"] = truncatedId(*request.userId);
  body["userEmail"] = presentOrNil(request.userEmail);
  body["phoneNumber"] = presentOrNil(request.phoneNumber);
  return body;
}

void logOktaResponse(const OktaRegistrationResponse& response) {
  logInfo("🟠 Response Received:", kSource);
  // A present status prints wrapped as Optional("..."), and an absent one as nil.
  logInfo("🟠   - status: " + (response.status ? "Optional(\"" + *response.status + "\")" : std::string("nil")),
          kSource);
  logInfo("🟠   - message: " + response.message.value_or("nil"), kSource);
  logInfo("🟠   - userId: " + (response.userId ? truncatedId(*response.userId) : std::string("nil")), kSource);
  logInfo("🟠   - error: " + response.error.value_or("nil"), kSource);
  logInfo("🟠🟠🟠 ======================================================", kSource);
}
}  // namespace

// Invalidates the TLS session on every call, even when a certificate is already loaded, and
// returns at once if one is present. Otherwise it clears and reloads the identity once and throws
// certificateError naming the purpose if that fails. authenticate, approval and
// authenticationResponse call it before sending.
void APIManager::prepareIdentityWithReload(std::string_view call, std::string_view starting,
                                           std::string_view purpose) const {
  // With call "approval", the prefix is "🔐 [APIManager.approval] ".
  const std::string prefix = "🔐 [APIManager." + std::string(call) + "] ";
  logDebug(prefix + "Starting " + std::string(starting) + " with mTLS", kSource);
  sessionManager_->invalidateTLSSession();
  if (sessionManager_->hasCertificate()) {
    logDebug(prefix + "Certificate already loaded", kSource);
    return;
  }
  logWarning(prefix + "Certificate not loaded, attempting to reload...", kSource);
  if (!sessionManager_->clearAndReloadIdentity()) {
    logError(prefix + "Failed to load certificate for " + std::string(purpose), kSource);
    throw APIError::certificateError("Client certificate not available for " + std::string(purpose));
  }
  logDebug(prefix + "Certificate reloaded successfully", kSource);
}

std::shared_ptr<VerificationResponse> APIManager::verify(const platform::URL& serverUrl,
                                                         const VerificationRequest& verificationRequest,
                                                         std::stop_token cancellation) const {
  // Without a front image the body can't be built, since verificationBody dereferences it.
  if (!verificationRequest.frontImageBase64) throw APIError::invalidData();
  const nlohmann::json body = verificationBody(verificationRequest);
  QuelloraSDK::shared().captureVerificationRequestPayload(body);
  // The guard's destructor releases the captured payload when verify exits, whether makeRequest
  // returned or threw.
  struct ReleasePayload {
    ~ReleasePayload() { QuelloraSDK::shared().releaseVerificationRequestPayload(); }
  } releasedOnceSent;
  // A failing status does not throw here: the handler writes the status and a fixed message into
  // the shared VerificationResponse and returns that shared instance instead of a fresh one.
  const StatusHandler<VerificationReply> handler = [](int64_t status) {
    const auto& shared = VerificationResponse::shared();
    shared->setVerificationData({status, "Error while attempting to verify", std::nullopt});
    return VerificationReply{shared};
  };
  return makeRequest<VerificationReply>(serverUrl, body, true, false, handler, std::move(cancellation)).response;
}

AuthenticationResponse APIManager::authenticate(const platform::URL& serverUrl,
                                                const AuthenticationRequest& authRequest,
                                                std::stop_token cancellation) const {
  prepareIdentityWithReload("authenticate", "authentication", "authentication");
  // Any query already on serverUrl is dropped and replaced by the three items; a URL that fails to
  // parse becomes invalidData.
  const auto url =
      platform::URL::parse(platform::withoutQuery(serverUrl) + "?" + authenticationQuery(authRequest, false));
  if (!url) throw APIError::invalidData();
  // The sent body carries the full device id, while the logged copy truncates it.
  const nlohmann::json body = {{"deviceId", authRequest.deviceId}, {"deviceModel", authRequest.deviceModel}};
  logAuthenticationRequest(*url, authenticationQuery(authRequest, true),
                           {{"deviceId", truncatedId(authRequest.deviceId)}, {"deviceModel", authRequest.deviceModel}});
  // HTTP failures are logged at error level and thrown as httpError.
  return makeRequest<AuthenticationResponse>(
      *url, body, true, false, failingHandler<AuthenticationResponse>("Authentication HTTP Error: ", logError),
      std::move(cancellation));
}

ApprovalResultData APIManager::approval(const platform::URL& serverUrl, const ApprovalRequest& approvalRequest,
                                        std::stop_token cancellation) const {
  prepareIdentityWithReload("approval", "approval response", "approval");
  // The body comes from the request's string map, and failures are logged only at debug level,
  // unlike in authenticate.
  return makeRequest<ApprovalResultData>(
      serverUrl, jsonBody(approvalRequest.toEncodableBody()), true, false,
      failingHandler<ApprovalResultData>("Approval Response HTTP Error: ", logDebug), std::move(cancellation));
}

AuthenticationDecisionResultData APIManager::authenticationResponse(const platform::URL& serverUrl,
                                                                    const AuthenticationDecisionRequest& request,
                                                                    std::stop_token cancellation) const {
  prepareIdentityWithReload("authenticationResponse", "authentication response", "authentication response");
  return makeRequest<AuthenticationDecisionResultData>(
      serverUrl, jsonBody(request.toEncodableBody()), true, false,
      failingHandler<AuthenticationDecisionResultData>("Authentication Response HTTP Error: ", logDebug),
      std::move(cancellation));
}

OktaRegistrationResponse APIManager::registerOkta(const platform::URL& serverUrl,
                                                  const OktaRegistrationRequest& registrationRequest,
                                                  std::stop_token cancellation) const {
  const std::string failurePrefix = "🟠 ❌ Okta Registration HTTP Error: ";
  logDebug("🔐 [APIManager.registerOkta] Starting Okta registration with mTLS", kSource);
  // Unlike the calls that use prepareIdentityWithReload, this never tries to reload the identity:
  // a missing certificate fails at once with networkError rather than certificateError.
  sessionManager_->invalidateTLSSession();
  if (!sessionManager_->hasCertificate()) {
    logError("🟠 ❌ No client certificate configured for Okta registration", kSource);
    throw APIError::networkError("Client certificate not found", "TLS", -1);
  }
  logInfo("🟠 ✅ Client certificate is loaded", kSource);
  logInfo("🟠 Request Body: " + redactedOktaBody(registrationRequest).dump(), kSource);
  logDebug("Registering Okta user with member ID", kSource);
  // The envelope is read here, not by the request core: its body counts whatever its status.
  const OktaEnvelopeReply reply = makeRequest<OktaEnvelopeReply>(
      serverUrl, jsonBody(registrationRequest.toEncodableBody()), true, false,
      failingHandler<OktaEnvelopeReply>(failurePrefix, logError), std::move(cancellation));
  // The envelope counts as successful for statuses 200 through 299.
  const bool envelopeSucceeded = reply.envelopeStatus >= 200 && reply.envelopeStatus <= 299;
  // Throws only when the envelope failed yet the body reports success. Envelope 500 with a
  // successful body throws httpError(500), while envelope 400 with an unsuccessful body is logged
  // and returned for the caller to inspect.
  if (!envelopeSucceeded && reply.response.isSuccessful()) {
    logError(failurePrefix + std::to_string(reply.envelopeStatus), kSource);
    throw APIError::httpError(reply.envelopeStatus);
  }
  logOktaResponse(reply.response);
  return reply.response;
}

ApprovalRequestTestingResponse APIManager::sendApprovalRequest(
    const platform::URL& serverUrl, const ApprovalRequestTestingRequest& approvalRequestTesting,
    std::stop_token cancellation) const {
  logDebug("🔐 [APIManager.sendApprovalRequest] Starting approval request test with mTLS", kSource);
  // No certificate check or reload happens here; the session is only invalidated.
  sessionManager_->invalidateTLSSession();
  const StatusHandler<ApprovalRequestTestingResponse> handler = [](int64_t status) -> ApprovalRequestTestingResponse {
    // Resets the shared approval data to an empty ApprovalRequestData before logging and throwing.
    ApprovalRequestTestingResponse::shared().setApprovalData(ApprovalRequestData());
    logError("Approval request HTTP Error: " + std::to_string(status), kSource);
    throw APIError::httpError(status);
  };
  // The request encodes its own JSON body instead of going through jsonBody.
  return makeRequest<ApprovalRequestTestingResponse>(serverUrl, approvalRequestTesting.encode(), true, false, handler,
                                                     std::move(cancellation));
}

HealthCheckResponse APIManager::healthCheck(const platform::URL& serverUrl) const {
  // Bypasses makeRequest, so there is no TLS session handling and no status check, and any reply
  // body is parsed.
  logDebug("Service URL " + serverUrl.absoluteString(), kSource);
  platform::HTTPRequest request;
  request.url = serverUrl.absoluteString();
  const platform::HTTPResponse response = platform::Services::current().httpSession()->send(request);
  // Parsing without exceptions yields a discarded value on malformed input, which becomes a
  // dataCorrupted DecodingError.
  auto json = nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
  if (json.is_discarded()) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The data couldn’t be read because it isn’t valid JSON");
  }
  return HealthCheckResponse::decode(json);
}

}  // namespace Quellora
