#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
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

 private:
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
