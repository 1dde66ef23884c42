#pragma once

#include <string>

namespace Quellora {

// The answer of an image check: whether the picture will do, and the hint
// the user sees when it will not.
struct ImageCheckResult {
  bool isAcceptable = false;
  std::string message;
  bool operator==(const ImageCheckResult&) const = default;
};

}  // namespace Quellora
