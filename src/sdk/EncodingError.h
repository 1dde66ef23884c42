#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora {

// A record that cannot be written as JSON (a number that is not finite): where, and why.
class EncodingError : public Error {
 public:
  EncodingError(std::string codingPath, std::string debugDescription);

  // Dotted keys from the top ("typography.headlineLarge").
  const std::string& codingPath() const { return codingPath_; }
  const std::string& debugDescription() const { return debugDescription_; }
  // The same fault seen from the record that holds this one under `key`.
  EncodingError within(const std::string& key) const;

 private:
  std::string codingPath_;
  std::string debugDescription_;
};

}  // namespace Quellora
