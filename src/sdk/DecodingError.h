#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora {

// A JSON reply or record that does not decode: which rule failed, where, and why.
class DecodingError : public Error {
 public:
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

  DecodingError(Kind kind, std::string codingPath, std::string debugDescription);

  Kind kind() const { return kind_; }
  // Dotted keys from the top ("verification_data.statusCode"); empty at the top.
  const std::string& codingPath() const { return codingPath_; }
  const std::string& debugDescription() const { return debugDescription_; }

 private:
  Kind kind_;
  std::string codingPath_;
  std::string debugDescription_;
};

}  // namespace Quellora
