/*
 * Builds the service client's errors: every factory passes a kind, the text that becomes what(),
 * an HTTP status (non-zero only for httpError) and a payload detail to one private constructor.
 * networkError also records the underlying domain and code, which caseText uses to render the case
 * with its payload.
 */
#include "service/APIError.h"

#include <utility>

namespace Quellora {

APIError::APIError(Kind kind, std::string description, int64_t status, std::string detail)
    : Error(std::move(description)), kind_(kind), status_(status), detail_(std::move(detail)) {}

APIError APIError::httpError(int64_t status) {
  return APIError(Kind::httpError, "HTTP error: " + std::to_string(status), status);
}

APIError APIError::decodingError(const std::string& underlying) {
  return APIError(Kind::decodingError, "Failed to decode response: " + underlying, 0, underlying);
}

APIError APIError::tlsError(const std::string& text) { return APIError(Kind::tlsError, "TLS error: " + text, 0, text); }

APIError APIError::certificateError(const std::string& text) {
  return APIError(Kind::certificateError, "Certificate error: " + text, 0, text);
}

// The constructor takes no domain or code, so they are set on the built value before it is
// returned.
APIError APIError::networkError(const std::string& underlying, std::string domain, int64_t code) {
  APIError error(Kind::networkError, "Network error: " + underlying, 0, underlying);
  error.domain_ = std::move(domain);
  error.code_ = code;
  return error;
}

std::string APIError::caseText() const {
  static const char* const names[] = {"httpError",        "decodingError",   "tlsError",    "certificateError",
                                      "networkError",     "invalidResponse", "invalidData", "requestCancelled"};
  // The table is indexed by the enum's value, so its order must match the order of Kind's
  // declaration.
  const std::string name = names[static_cast<size_t>(kind_)];
  if (kind_ == Kind::httpError) return name + "(" + std::to_string(status_) + ")";
  // Cases without detail, such as invalidResponse, show the bare name; tlsError("bad") gives
  // tlsError("bad").
  if (detail_.empty()) return name;
  if (domain_.empty()) return name + "(\"" + detail_ + "\")";
  return name + "(Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + detail_ + "\")";
}

APIError APIError::invalidResponse() { return APIError(Kind::invalidResponse, "Invalid server response"); }

APIError APIError::invalidData() { return APIError(Kind::invalidData, "Invalid data received"); }

APIError APIError::requestCancelled() { return APIError(Kind::requestCancelled, "Request was cancelled"); }

}  // namespace Quellora
