/*
 * Posts JSON to the service through sessions from TLSSessionManager::shared() and logs each
 * exchange with redacted URLs and sizes only. The makeRequest template calls prepare to build the
 * request, then exchange to send it; exchange hands a 200 reply to plainReply or envelopeReply and
 * turns other statuses into a Reply without JSON. A failure goes to failurePath, which either
 * throws or returns after a certificate renewal through CertificateManager::shared(); in that case
 * makeRequest repeats the request once. loadCertificate and uploadFaceMesh wrap makeRequest in
 * loops that retry only gateway time-outs, waiting on the services' clock between attempts.
 */
#include "service/APIManager.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWait.h"
#include "platform/foundation/Console.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/LogManager.h"
#include "sdk/Utf8.h"
#include "sdk/Utilities.h"
#include "service/CertificateManager.h"
#include "service/FaceMeshRequest.h"
#include "quellora/FaceMeshResponse.h"
#include "service/LambdaResponse.h"
#include "service/LoadCertificateRequest.h"
#include "service/LoadCertificateResponse.h"
#include "service/LogRedaction.h"
#include "service/TLSSessionManager.h"

// Diagnostics give sizes, never bodies, show query values only as truncated
// ids and header values only for Content-Type and Content-Length: requests
// carry images, push tokens, member ids and credentials.

namespace Quellora {

namespace {
constexpr std::string_view kSource = "APIManager";

// Each item's name with its value truncated; an item without "=" is all value.
std::string redactedQuery(std::string_view query) {
  std::string result;
  // The loop runs while start <= size, so a trailing '&' still yields a final empty item; setting
  // start to size + 1 ends the loop. For example, "a=12345&b" becomes "a=" + truncatedId("12345")
  // + "&" + truncatedId("b").
  for (size_t start = 0; start <= query.size();) {
    // find gives npos after the last '&', and min clamps it to the end of the text, so the last
    // item runs to the end.
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    const size_t equals = item.find('=');
    // A separator goes before every item except the first, so the output has as many items and '&'
    // as the input.
    if (start > 0) result += '&';
    result += equals == std::string_view::npos
                  ? truncatedId(item)
                  : std::string(item.substr(0, equals + 1)) + truncatedId(item.substr(equals + 1));
    start = end + 1;
  }
  return result;
}

std::string redactedURL(const platform::URL& url) {
  const std::string shown = platform::withoutQuery(url);
  return url.query().empty() ? shown : shown + "?" + redactedQuery(url.query());
}

std::string orNil(const std::string& text) { return text.empty() ? "nil" : text; }

// A reply's URL as the log shows it, or "nil".
std::string replyURL(const std::string& text) {
  const auto url = platform::URL::parse(text);
  // An empty text shows "nil" even when parsing it would succeed.
  return url && !text.empty() ? redactedURL(*url) : "nil";
}

platform::HTTPHeaders sortedHeaders(platform::HTTPHeaders headers) {
  // The headers are sorted by name, so the printout order does not depend on the order in which
  // they were set.
  std::ranges::sort(headers, {}, &std::pair<std::string, std::string>::first);
  return headers;
}

void logRequest(const platform::URL& url, const platform::HTTPRequest& request, bool requiresTLS,
                bool isLambdaResponse) {
  logDebug(" Sending Request to URL: " + redactedURL(url), kSource);
  logDebug(" Method: " + request.method, kSource);
  logDebug(" Content-Type: " + platform::headerValue(request.headers, "Content-Type").value_or(""), kSource);
  // The sorted copy is made once and serves both the print block and the syslog block.
  const auto headers = sortedHeaders(request.headers);
  platform::print("📤 ======== ALL REQUEST HEADERS ========");
  for (const auto& [name, value] : headers) {
    platform::print("📤   " + name + ": " + platform::loggableHeaderValue(name, value));
  }
  platform::print("📤 ========================================");
  syslog("🔍🔍🔍 ========== COMPLETE REQUEST DETAILS ==========");
  syslog("🔍 Full URL: " + redactedURL(url));
  syslog("🔍 Components:");
  syslog("🔍   - Scheme: " + orNil(url.scheme()));
  syslog("🔍   - Host: " + orNil(url.host()));
  // A URL without an explicit port is logged as 443.
  syslog("🔍   - Port: " + (url.port() ? std::to_string(*url.port()) : std::string("443 (default)")));
  syslog("🔍   - Path: " + url.path());
  syslog("🔍   - Query: " + (url.query().empty() ? std::string("nil") : redactedQuery(url.query())));
  // The method is written as a fixed text because prepare always sets POST.
  syslog("🔍 HTTP Method: POST");
  syslog("🔍 Request Body (" + std::to_string(request.body.size()) + " bytes)");
  syslog(std::string("🔍 mTLS: ") + (requiresTLS ? "ENABLED (client cert required)" : "DISABLED"));
  syslog(std::string("🔍 Lambda Response: ") + (isLambdaResponse ? "YES" : "NO"));
  syslog(std::string("🔍 Client Certificate Status: ") +
         (TLSSessionManager::shared().hasCertificate() ? "LOADED ✅" : "NOT LOADED ❌"));
  // The host is resolved only for the log; when resolution fails, both address lines are left out.
  const auto addresses = Utilities::resolveDomainName(url.host());
  std::string joined;
  for (const auto& address : addresses.value_or(std::vector<std::string>{})) {
    joined += (joined.empty() ? "" : ", ") + address;
  }
  if (addresses) syslog("🔍 Resolved IP Addresses: " + joined);
  syslog("🔍 All HTTP Headers:");
  for (const auto& [name, value] : headers) syslog("🔍   " + name + ": " + platform::loggableHeaderValue(name, value));
  syslog("🔍🔍🔍 ==============================================");
  if (addresses) logDebug(" At: " + joined, kSource);
  logDebug(" Awaiting session data for request...", kSource);
}

// This is used both for an HTTP status other than 200 and for a non-2xx envelope status; in the
// envelope case the URL and headers still come from the HTTP response.
void logErrorResponse(int64_t status, const platform::HTTPResponse& response) {
  syslog("❌❌❌ ========== HTTP ERROR RESPONSE ==========");
  syslog("❌ Status Code: " + std::to_string(status));
  syslog("❌ URL: " + replyURL(response.url));
  syslog("❌ Response Headers:");
  for (const auto& [name, value] : response.headers) {
    syslog("❌   " + name + ": " + platform::loggableHeaderValue(name, value));
  }
  syslog("❌ Response Size: " + std::to_string(response.body.size()) + " bytes");
  syslog("❌❌❌ ==========================================");
  logWarning(" HTTP Error: " + std::to_string(status), kSource);
}

nlohmann::json parseBody(const Bytes& body) {
  // Without exceptions the parser returns a discarded value, which covers an empty body as well.
  // It becomes a DecodingError, so exchange and plainReply only need to handle that one type.
  auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The reply is not valid JSON");
  }
  return json;
}

std::string kindName(platform::HTTPError::Kind kind) {
  using Kind = platform::HTTPError::Kind;
  switch (kind) {
    case Kind::cancelled: return "cancelled";
    case Kind::serverTrustRefused: return "serverTrustRefused";
    case Kind::clientCertificateRefused: return "clientCertificateRefused";
    case Kind::tlsFailure: return "tlsFailure";
    case Kind::timedOut: return "timedOut";
    case Kind::network: return "network";
    case Kind::invalidURL: return "invalidURL";
    case Kind::responseTooLarge: return "responseTooLarge";
    // `other` and any value not listed fall through to "other".
    case Kind::other: break;
  }
  return "other";
}

// Where a failure came from, for the log.
std::pair<int64_t, std::string> codeAndDomain(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const platform::HTTPError& error) {
    return {error.transportCode(), "HTTPError." + kindName(error.kind())};
  } catch (const APIError& error) {
    // The domain holds the kind's ordinal: invalidResponse, for example, gives code 5 (httpError
    // is 0).
    return {static_cast<int64_t>(error.kind()), "APIError"};
  } catch (...) {
    return {0, "Error"};
  }
}

std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

// The server refused or missed the client certificate.
bool isCertificateRefusal(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const platform::HTTPError& error) {
    // Only a transport refusal counts; an APIError of kind certificateError does not trigger a
    // renewal.
    return error.kind() == platform::HTTPError::Kind::clientCertificateRefused;
  } catch (...) {
    return false;
  }
}

bool isGatewayTimeout(const APIError& error) {
  return error.kind() == APIError::Kind::httpError && error.status() == 504;
}

// Logs a gateway time-out at debug level and other statuses as errors; fails with httpError.
template <class R>
APIManager::StatusHandler<R> timeoutLoggingHandler(std::string timeoutLine, std::string errorPrefix) {
  // The handler always throws, so any status other than 200 becomes httpError after logging. 504
  // is logged only at debug level because unlessTimedOut turns it into a retry rather than a
  // failure.
  return [timeoutLine = std::move(timeoutLine), errorPrefix = std::move(errorPrefix)](int64_t status) -> R {
    if (status == 504) {
      logDebug(timeoutLine, kSource);
    } else {
      logError(errorPrefix + std::to_string(status), kSource);
    }
    throw APIError::httpError(status);
  };
}

// The reply of one attempt of `operation`, or absent when the gateway timed out; other failures
// are logged and rethrown: a cancellation at exit as such, the rest as errors.
template <class R>
std::optional<R> unlessTimedOut(const std::function<R()>& attempt, const std::string& operation) {
  try {
    return attempt();
  } catch (const std::exception& error) {
    const auto* apiError = dynamic_cast<const APIError*>(&error);
    // Only httpError 504 becomes an absent reply; every other exception leaves through the rethrow
    // below.
    if (apiError && isGatewayTimeout(*apiError)) return std::nullopt;
    if (apiError && apiError->kind() == APIError::Kind::requestCancelled && platform::Task::processIsExiting()) {
      logInfo(operation + " request was cancelled at exit", kSource);
    } else {
      logError(operation + " Error: " + error.what(), kSource);
    }
    // A bare throw rethrows the original object, so the caller still sees the derived type, such
    // as APIError or platform::HTTPError.
    throw;
  }
}

// The failure after the last timed-out attempt.
APIError timeoutFailure() { return APIError::networkError("The operation couldn’t be completed. (Timeout error 504.)"); }

bool isCancellation(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const platform::HTTPError& error) {
    return error.kind() == platform::HTTPError::Kind::cancelled;
  } catch (...) {
    return false;
  }
}
}  // namespace

// The pointer refers to the singleton, so copies of the manager never own or duplicate session
// state.
APIManager::APIManager() : sessionManager_(&TLSSessionManager::shared()) {}

APIManager::Prepared APIManager::prepare(const platform::URL& serverUrl, const nlohmann::json& body, bool requiresTLS,
                                         bool isLambdaResponse) const {
  // The session is chosen before the body is checked, so an invalid body throws only after a
  // session has been obtained.
  Prepared prepared{sessionManager_->getSession(requiresTLS, true), {}};
  logDebug(requiresTLS ? " Using TLS session with client certificate required." : " Using non-TLS session.", kSource);
  platform::HTTPRequest& request = prepared.request;
  request.method = "POST";
  request.url = serverUrl.absoluteString();
  request.timeout = std::chrono::seconds(60);
  // A scalar or null body throws invalidData before anything is sent or logged.
  if (!body.is_object() && !body.is_array()) throw APIError::invalidData();
  const std::string text = body.dump();
  request.body.assign(text.begin(), text.end());
  platform::setHeaderValue(request.headers, "Content-Type", "application/json");
  // Content-Length is the byte count of the compact dump; with a body of {"a":1}, for example, it
  // is 7.
  platform::setHeaderValue(request.headers, "Content-Length", std::to_string(request.body.size()));
  // Logging happens after the headers are set, so the printed headers include Content-Type and
  // Content-Length.
  logRequest(serverUrl, request, requiresTLS, isLambdaResponse);
  return prepared;
}

APIManager::Reply APIManager::plainReply(const platform::HTTPResponse& response) {
  const size_t size = response.body.size();
  // The UTF-8 check chooses only the log lines; both branches parse the same bytes and report
  // status 200.
  if (Utf8::isValid(std::string_view(reinterpret_cast<const char*>(response.body.data()), size))) {
    syslog("✅✅✅ ========== RAW API RESPONSE (200 OK) ==========");
    syslog("✅ URL: " + replyURL(response.url));
    syslog("✅ Response Size: " + std::to_string(size) + " bytes");
    syslog("✅✅✅ ==============================================");
    logInfo(" Response body: " + std::to_string(size) + " bytes", kSource);
    return {200, parseBody(response.body)};
  }
  syslog("✅ Response body is not UTF-8 or empty (" + std::to_string(size) + " bytes)");
  try {
    return {200, parseBody(response.body)};
  } catch (const DecodingError& error) {
    // This throws APIError directly rather than DecodingError, so exchange does not route it
    // through decodingFailure and its log lines.
    throw APIError::decodingError(error.what());  // no decoding lines for a body that is no text
  }
}

APIManager::Reply APIManager::envelopeReply(const platform::HTTPResponse& response) {
  const LambdaResponse envelope = LambdaResponse::decode(parseBody(response.body));
  logDebug(" Lambda format detected", kSource);
  logDebug(" Lambda response body: " + std::to_string(envelope.body.size()) + " bytes", kSource);
  // A non-2xx envelope is treated like an HTTP failure. HTTP 200 carrying statusCode 404 gives
  // Reply{404, none}, which makeRequest passes to the status handler or turns into httpError(404).
  if (envelope.statusCode < 200 || envelope.statusCode > 299) {
    logWarning(" Lambda envelope status: " + std::to_string(envelope.statusCode), kSource);
    logErrorResponse(envelope.statusCode, response);
    return {envelope.statusCode, std::nullopt};
  }
  return {envelope.statusCode, envelope.bodyJSON()};
}


APIManager::Reply APIManager::exchange(const Prepared& prepared, bool isLambdaResponse, std::stop_token cancellation) {
  const platform::HTTPResponse response = prepared.session->send(prepared.request, std::move(cancellation));
  // Statuses outside 100 to 999 mean the response itself is unusable, not a failing request.
  if (response.status < 100 || response.status > 999) throw APIError::invalidResponse();
  // Only exactly 200 counts as success here; 201 or 204 go to the status handler, unlike envelope
  // statuses, where any 2xx passes.
  if (response.status != 200) {
    logErrorResponse(response.status, response);
    return {response.status, std::nullopt};
  }
  try {
    return isLambdaResponse ? envelopeReply(response) : plainReply(response);
  } catch (const DecodingError& error) {
    // The DecodingError is logged and turned into APIError::decodingError; makeRequest's catch
    // then sends it to failurePath, which rethrows it unchanged.
    throw decodingFailure(error, isLambdaResponse);
  }
}

void APIManager::logDecoded(bool isLambdaResponse) {
  if (isLambdaResponse) {
    logDebug(" Successfully decoded Lambda body", kSource);
  } else {
    logInfo(" ✅ Successfully decoded response", kSource);
  }
}

APIError APIManager::decodingFailure(const DecodingError& error, bool isLambdaResponse) {
  if (isLambdaResponse) {
    logError(std::string(" Decoding failed: ") + error.what(), kSource);
  } else {
    logError(" Failed to decode response.", kSource);
    logError(std::string(" Decoding error: ") + error.what(), kSource);
  }
  return APIError::decodingError(error.what());
}

void APIManager::failurePath(std::exception_ptr failure, bool requiresTLS, int retryCount) {
  logWarning(" Caught error: " + describe(failure), kSource);
  const auto [code, domain] = codeAndDomain(failure);
  logInfo(" Error Code: " + std::to_string(code) + ", Domain: " + domain, kSource);
  // A renewal is attempted only on the first attempt of a mutual-TLS request. When it succeeds,
  // this returns and makeRequest repeats with retryCount 1, so there is never a second renewal.
  if (isCertificateRefusal(failure) && requiresTLS && retryCount == 0) {
    logDebug(" Certificate error detected, attempting to refresh...", kSource);
    if (clearCertificateCache()) return;
    logError(" Failed to refresh certificate", kSource);
    // When renewal fails, the caller gets the original refusal, not an error from the renewal.
    std::rethrow_exception(failure);
  }
  if (isCancellation(failure)) {
    logWarning(" Request was cancelled", kSource);
    // A transport cancellation reaches callers as APIError::requestCancelled rather than as
    // HTTPError.
    throw APIError::requestCancelled();
  }
  logWarning(" Encountered non-certificate error. Rethrowing.", kSource);
  // Everything else, including APIErrors thrown by status handlers or decoding, passes through
  // with its type unchanged.
  std::rethrow_exception(failure);
}

bool APIManager::clearCertificateCache() {
  try {
    CertificateManager::shared().renewCertificate();
  } catch (const std::exception& error) {
    // The stored certificate and the loaded identity stay: a refusal cannot wipe them.
    logError(std::string("Error managing certificates: ") + error.what(), kSource);
    return false;
  }
  // The identity is reloaded only after a renewal that did not throw.
  if (TLSSessionManager::shared().clearAndReloadIdentity()) {
    logDebug("Certificate and identity regenerated successfully", kSource);
    return true;
  }
  logError("Failed to reload identity after certificate regeneration", kSource);
  return false;
}

void APIManager::waitBeforeRetry(int64_t seconds, std::stop_token cancellation) {
  auto clock = platform::Services::current().clock();
  // A false return from the wait means it was stopped, which is reported the same way as a
  // cancelled request.
  if (!platform::waitOnClock(*clock, std::chrono::seconds(seconds), std::move(cancellation))) {
    throw APIError::requestCancelled();
  }
}

LoadCertificateResponse APIManager::loadCertificate(const platform::URL& serverUrl,
                                                    const LoadCertificateRequest& loadCertificateRequest,
                                                    std::stop_token cancellation) const {
  constexpr int kMaxAttempts = 5;
  constexpr uint64_t kMaxWait = 32;
  logDebug("Attempting to load certificate with retries", kSource);
  const auto handler = timeoutLoggingHandler<LoadCertificateResponse>("Request timed out (Gateway timeout)",
                                                                      "Load Certificate HTTP Error: ");
  uint64_t wait = 2;
  // The wait doubles after each time-out (2, 4, 8, 16) and is clamped to kMaxWait, which five
  // attempts never reach because at most four waits happen.
  for (int attempt = 1;; ++attempt) {
    logDebug("Certificate load attempt " + std::to_string(attempt) + "/" + std::to_string(kMaxAttempts), kSource);
    auto response = unlessTimedOut<LoadCertificateResponse>(
        [&] {
          // The body is encoded again on each attempt. requiresTLS is false, so a certificate
          // refusal never triggers a renewal here; any status other than 200 goes through the
          // handler to httpError.
          return makeRequest<LoadCertificateResponse>(serverUrl, loadCertificateRequest.encode(), false, true, handler,
                                                      cancellation);
        },
        "Load Certificate");
    // The response is absent only after a 504; every other failure has already left through
    // unlessTimedOut.
    if (response) {
      logDebug("Certificate loaded successfully on attempt " + std::to_string(attempt), kSource);
      return std::move(*response);
    }
    if (attempt == kMaxAttempts) {
      logError("All certificate load retry attempts exhausted", kSource);
      throw timeoutFailure();
    }
    logDebug("Attempt " + std::to_string(attempt) + " timed out, waiting " + std::to_string(wait) +
                 " seconds before retry...",
             kSource);
    waitBeforeRetry(static_cast<int64_t>(wait), cancellation);
    wait = std::min(wait * 2, kMaxWait);
  }
}

FaceMeshResponse APIManager::uploadFaceMesh(const platform::URL& serverUrl, const FaceMeshRequest& faceMeshRequest,
                                            std::stop_token cancellation) const {
  constexpr int kMaxAttempts = 3;
  constexpr int64_t kWait = 2;
  logDebug("Attempting to upload face mesh with retries", kSource);
  // The check fails fast before any session is prepared, with an error shaped like a TLS failure
  // (domain "TLS", code -1).
  if (!sessionManager_->hasCertificate()) {
    logDebug("No client certificate configured", kSource);
    throw APIError::networkError("Client certificate not found", "TLS", -1);
  }
  const auto handler = timeoutLoggingHandler<FaceMeshResponse>("Request timed out", "Face mesh upload HTTP Error: ");
  for (int attempt = 1;; ++attempt) {
    auto response = unlessTimedOut<FaceMeshResponse>(
        [&] {
          // This request requires TLS, so within one attempt makeRequest may also renew the
          // certificate and repeat once, in addition to the 504 retries counted here.
          return makeRequest<FaceMeshResponse>(serverUrl, faceMeshRequest.uploadBody(), true, true, handler,
                                               cancellation);
        },
        "Face mesh upload");
    if (response) {
      logDebug("Face mesh uploaded successfully on attempt " + std::to_string(attempt), kSource);
      return std::move(*response);
    }
    // The third 504 ends the loop; with a fixed 2 s wait, that is at most two waits, or 4 s in
    // all.
    if (attempt == kMaxAttempts) throw timeoutFailure();
    logDebug("Attempt " + std::to_string(attempt) + " timed out, retrying...", kSource);
    waitBeforeRetry(kWait, cancellation);
  }
}

}  // namespace Quellora

