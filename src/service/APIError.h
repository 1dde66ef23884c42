#pragma once

#include <cstdint>
#include <string>

#include "quellora/Error.h"

namespace Quellora {

// The service client's error; what() is localizedDescription().
class APIError : public Error {
 public:
  enum class Kind {
    httpError,
    decodingError,
    tlsError,
    certificateError,
    networkError,
    invalidResponse,
    invalidData,
    requestCancelled,
  };

  static APIError httpError(int64_t status);
  // `underlying` is the underlying error's description.
  static APIError decodingError(const std::string& underlying);
  static APIError tlsError(const std::string& text);
  static APIError certificateError(const std::string& text);
  // `underlying` is the underlying error's description; `domain` and `code` name it when known.
  static APIError networkError(const std::string& underlying, std::string domain = {}, int64_t code = 0);
  static APIError invalidResponse();
  static APIError invalidData();
  static APIError requestCancelled();

  Kind kind() const { return kind_; }
  // The HTTP status of httpError, 0 otherwise.
  int64_t status() const { return status_; }
  // The payload text of the cases that carry one, empty otherwise.
  const std::string& detail() const { return detail_; }
  std::string localizedDescription() const { return what(); }
  // The domain and code of the underlying error ("" and 0 when not known).
  const std::string& underlyingDomain() const { return domain_; }
  int64_t underlyingCode() const { return code_; }
  // The case with its payload, e.g. `networkError(Error Domain=TLS Code=-1 "Client certificate not found")`.
  std::string caseText() const;

 private:
  APIError(Kind kind, std::string description, int64_t status = 0, std::string detail = {});

  Kind kind_;
  int64_t status_;
  std::string detail_;
  std::string domain_;
  int64_t code_ = 0;
};

}  // namespace Quellora
