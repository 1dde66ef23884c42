/*
 * Builds the message from path and detail before moving them into the members.
 */
#include "sdk/EncodingError.h"

namespace Quellora {

EncodingError::EncodingError(std::string codingPath, std::string debugDescription)
    : Error("invalidValue at " + codingPath + ": " + debugDescription),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

EncodingError EncodingError::within(const std::string& key) const {
  // Prepends the key: "headlineLarge" within "typography" gives "typography.headlineLarge".
  return EncodingError(key + "." + codingPath_, debugDescription_);
}

}  // namespace Quellora
