/*
 * Builds HTTPError's message from one fixed sentence per kind plus the caller's detail, and tells
 * which kinds count as TLS failures.
 */
#include "platform/net/HTTPError.h"

namespace Quellora::platform {

namespace {
std::string message(HTTPError::Kind kind, const std::string& detail) {
  std::string text = HTTPError::describe(kind);
  if (!detail.empty()) text += ": " + detail;
  return text;
}
}  // namespace

HTTPError::HTTPError(Kind kind, std::string detail, int transportCode)
    : Error(message(kind, detail)), kind_(kind), detail_(std::move(detail)), transportCode_(transportCode) {}

bool HTTPError::isTLSFailure() const {
  return kind_ == Kind::serverTrustRefused || kind_ == Kind::clientCertificateRefused || kind_ == Kind::tlsFailure;
}

// Kind::other and any value outside the enum fall through to the generic sentence.
const char* HTTPError::describe(Kind kind) {
  switch (kind) {
    case Kind::cancelled: return "The request was cancelled";
    case Kind::serverTrustRefused: return "The server's certificate was not trusted";
    case Kind::clientCertificateRefused: return "The server refused the client certificate";
    case Kind::tlsFailure: return "A secure connection could not be made";
    case Kind::timedOut: return "The request timed out";
    case Kind::network: return "The network connection failed";
    case Kind::invalidURL: return "The URL is not valid";
    case Kind::responseTooLarge: return "The response was too large";
    case Kind::other: break;
  }
  return "The request failed";
}

}  // namespace Quellora::platform
