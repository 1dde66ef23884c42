#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora {

// Failures of passive authentication; each carries a reason. what() is the
// localized description.
class PassiveAuthenticationError : public Error {
 public:
  enum class Kind { UnableToParseSODHashes, InvalidDataGroupHash, SODMissing };

  PassiveAuthenticationError(Kind kind, std::string reason);

  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }
  std::string errorDescription() const { return what(); }

 private:
  Kind kind_;
  std::string reason_;
};

}  // namespace Quellora
