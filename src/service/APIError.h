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
  static APIError networkError(const std::string& underlying);
  static APIError invalidResponse();
  static APIError invalidData();
  static APIError requestCancelled();

  Kind kind() const { return kind_; }
  // The HTTP status of httpError, 0 otherwise.
  int64_t status() const { return status_; }
  // The payload text of the cases that carry one, empty otherwise.
  const std::string& detail() const { return detail_; }
  std::string localizedDescription() const { return what(); }

 private:
  APIError(Kind kind, std::string description, int64_t status = 0, std::string detail = {});

  Kind kind_;
  int64_t status_;
  std::string detail_;
};

}  // namespace Quellora
