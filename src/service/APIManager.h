#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/URL.h"
#include "platform/net/HTTPRequest.h"
#include "sdk/DecodingError.h"
#include "service/APIError.h"

namespace Quellora {

namespace platform {
class HTTPSession;
struct HTTPResponse;
}
class TLSSessionManager;
struct LoadCertificateRequest;
struct LoadCertificateResponse;
struct FaceMeshRequest;
struct FaceMeshResponse;
class VerificationResponse;
struct VerificationRequest;
struct AuthenticationRequest;
class AuthenticationResponse;
struct ApprovalRequest;
struct ApprovalResultData;
struct AuthenticationDecisionRequest;
struct AuthenticationDecisionResultData;
struct OktaRegistrationRequest;
struct OktaRegistrationResponse;
struct ApprovalRequestTestingRequest;
class ApprovalRequestTestingResponse;
struct HealthCheckResponse;

// The kit's service client. Every copy shares TLSSessionManager::shared().
class APIManager {
 public:
  // What a typed operation makes of an HTTP status other than 200: a reply, or an error it throws.
  template <class R>
  using StatusHandler = std::function<R(int64_t status)>;

  APIManager();

  // Posts `body` as JSON to `serverUrl` over the pinned session with
  // (`requiresTLS`) or without the client certificate. HTTP 200 decodes the
  // reply as R (`R::decode(json)`), unwrapped from its Lambda envelope when
  // `isLambdaResponse`; an envelope whose statusCode is not 2xx counts as that
  // status. Any other status goes to `useDefaultResponse`, or fails with
  // APIError::httpError. A stop requested on `cancellation` ends the request
  // with APIError::requestCancelled. Transport failures other than
  // cancellation reach the caller as platform::HTTPError. When the server
  // refuses the client certificate of a first attempt (`retryCount` 0), the
  // certificate is enrolled again and the request repeated once.
  template <class R>
  R makeRequest(const platform::URL& serverUrl, const nlohmann::json& body, bool requiresTLS, bool isLambdaResponse,
                const StatusHandler<R>& useDefaultResponse = {}, std::stop_token cancellation = {},
                int retryCount = 0) const;

  // Registers a certification request (no client certificate). HTTP 504 is
  // retried up to five attempts in all, waiting 2, 4, 8 and 16 s on the
  // services' clock; a stop during a wait ends it with APIError::requestCancelled.
  LoadCertificateResponse loadCertificate(const platform::URL& serverUrl,
                                          const LoadCertificateRequest& loadCertificateRequest,
                                          std::stop_token cancellation = {}) const;
  // Uploads a face mesh over mutual TLS; needs a loaded client identity. HTTP
  // 504 is retried up to three attempts in all, 2 s apart.
  FaceMeshResponse uploadFaceMesh(const platform::URL& serverUrl, const FaceMeshRequest& faceMeshRequest,
                                  std::stop_token cancellation = {}) const;

  // Typed calls of the verification, authentication, approval and Okta services.
  //
  // Posts the verification body (all texts; "oktaId" only when the facade's
  // flag is on and the request holds one) over mutual TLS after handing it to
  // the facade's capture. HTTP 200 gives a new decoded response; any other
  // status gives VerificationResponse::shared() with its envelope set to that
  // status. A request without front image fails with APIError::invalidData
  // before anything is captured or sent.
  std::shared_ptr<VerificationResponse> verify(const platform::URL& serverUrl,
                                               const VerificationRequest& verificationRequest,
                                               std::stop_token cancellation = {}) const;
  // Sends clientId, clientGroupId and accountNumber as the only query items
  // (percent-encoded) and {deviceId, deviceModel} as the body.
  AuthenticationResponse authenticate(const platform::URL& serverUrl, const AuthenticationRequest& authRequest,
                                      std::stop_token cancellation = {}) const;
  ApprovalResultData approval(const platform::URL& serverUrl, const ApprovalRequest& approvalRequest,
                              std::stop_token cancellation = {}) const;
  AuthenticationDecisionResultData authenticationResponse(const platform::URL& serverUrl,
                                                          const AuthenticationDecisionRequest& request,
                                                          std::stop_token cancellation = {}) const;
  // The reply comes in a Lambda envelope whose body is returned whatever the
  // envelope's status, except a "SUCCESS" body under a non-2xx envelope status,
  // which fails with httpError of that status.
  OktaRegistrationResponse registerOkta(const platform::URL& serverUrl,
                                        const OktaRegistrationRequest& registrationRequest,
                                        std::stop_token cancellation = {}) const;
  // On an HTTP status other than 200 the shared test-push answer is reset.
  ApprovalRequestTestingResponse sendApprovalRequest(const platform::URL& serverUrl,
                                                     const ApprovalRequestTestingRequest& approvalRequestTesting,
                                                     std::stop_token cancellation = {}) const;
  // A plain GET through the shared session (no pinning, no client
  // certificate); the body is decoded whatever the HTTP status.
  HealthCheckResponse healthCheck(const platform::URL& serverUrl) const;

 private:
  // Drops the mutual-TLS session and makes sure an identity is loaded, reloading it when not.
  void prepareIdentityWithReload(std::string_view call, std::string_view starting, std::string_view purpose) const;

  struct Prepared {
    std::shared_ptr<platform::HTTPSession> session;
    platform::HTTPRequest request;
  };
  // What the exchange came to: a 2xx reply's JSON, or the failing status.
  struct Reply {
    int64_t status = 0;
    std::optional<nlohmann::json> json;
  };

  Prepared prepare(const platform::URL& serverUrl, const nlohmann::json& body, bool requiresTLS,
                   bool isLambdaResponse) const;
  static Reply plainReply(const platform::HTTPResponse& response);
  static Reply envelopeReply(const platform::HTTPResponse& response);
  static Reply exchange(const Prepared& prepared, bool isLambdaResponse, std::stop_token cancellation);
  static void logDecoded(bool isLambdaResponse);
  static APIError decodingFailure(const DecodingError& error, bool isLambdaResponse);
  // Logs the failure and throws what the caller gets; returns only when the
  // client certificate was refreshed and the request is to be repeated.
  static void failurePath(std::exception_ptr failure, bool requiresTLS, int retryCount);
  // Enrols a new certificate, then reloads the identity; true when a new identity is loaded. A failed
  // enrolment keeps the stored certificate and the loaded identity.
  static bool clearCertificateCache();
  // Waits `seconds` on the services' clock; throws APIError::requestCancelled when stopped.
  static void waitBeforeRetry(int64_t seconds, std::stop_token cancellation);

  TLSSessionManager* sessionManager_;
};

template <class R>
R APIManager::makeRequest(const platform::URL& serverUrl, const nlohmann::json& body, bool requiresTLS,
                          bool isLambdaResponse, const StatusHandler<R>& useDefaultResponse,
                          std::stop_token cancellation, int retryCount) const {
  const Prepared prepared = prepare(serverUrl, body, requiresTLS, isLambdaResponse);
  try {
    const Reply reply = exchange(prepared, isLambdaResponse, cancellation);
    if (reply.json) {
      try {
        R value = R::decode(*reply.json);
        logDecoded(isLambdaResponse);
        return value;
      } catch (const DecodingError& error) {
        throw decodingFailure(error, isLambdaResponse);
      }
    }
    if (!useDefaultResponse) throw APIError::httpError(reply.status);
    return useDefaultResponse(reply.status);
  } catch (...) {
    failurePath(std::current_exception(), requiresTLS, retryCount);
  }
  return makeRequest<R>(serverUrl, body, requiresTLS, isLambdaResponse, useDefaultResponse, std::move(cancellation),
                        retryCount + 1);
}

}  // namespace Quellora
