#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "quellora/Error.h"

namespace Quellora {

// Failures of the client-certificate enrolment; what() is the description text.
class CertError : public Error {
 public:
  enum class Kind {
    networkError,
    keyGenerationFailed,
    certificateGenerationFailed,
    certificateNotFound,
    importFailed,
    invalidCertificate,
    registrationFailed,
    storageFailed,
    csrGenerationFailed,
    invalidResponse,
    invalidCSR,
    storageError,
    keySizeLimitExceeded,
  };

  // Any case but networkError.
  explicit CertError(Kind kind);
  // "Network error: " followed by the underlying error's text.
  static CertError networkError(std::exception_ptr underlying);

  Kind kind() const { return kind_; }
  // The case name, as log lines show the error: "registrationFailed", ...
  std::string_view caseName() const;
  // The error a networkError wraps; empty for the other cases.
  std::exception_ptr underlying() const { return underlying_; }

 private:
  CertError(Kind kind, std::string description, std::exception_ptr underlying);

  Kind kind_;
  std::exception_ptr underlying_;
};

}  // namespace Quellora
