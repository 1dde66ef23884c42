#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora {

// A failed DH or ECDH computation of the PACE generic mapping; what() is the reason.
class PACEHandlerError : public Error {
 public:
  enum class Kind { DHKeyAgreementError, ECDHKeyAgreementError };

  PACEHandlerError(Kind kind, const std::string& value) : Error(value), kind_(kind), value_(value) {}

  Kind kind() const { return kind_; }
  const std::string& value() const { return value_; }

 private:
  Kind kind_;
  std::string value_;
};

}  // namespace Quellora
