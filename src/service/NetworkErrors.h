/*
 * A network error that keeps its kind and, for serverError, the HTTP status; the Error base holds
 * the text built from both at construction.
 */
#pragma once

#include <cstdint>
#include <string>

#include "quellora/Error.h"

namespace Quellora {

// A simpler network error kind; its text is localizedDescription().
class NetworkErrors : public Error {
 public:
  enum class Kind { serverError, invalidResponse, decodingError, invalidURL, noData, invalidBody };

  static NetworkErrors serverError(int64_t status) { return NetworkErrors(Kind::serverError, status); }
  // status defaults to 0; kinds other than serverError keep it but never show it.
  explicit NetworkErrors(Kind kind, int64_t status = 0);

  Kind kind() const { return kind_; }
  int64_t status() const { return status_; }
  std::string localizedDescription() const { return what(); }

 private:
  Kind kind_;
  int64_t status_;
};

}  // namespace Quellora
