#pragma once

#include <stdexcept>
#include <string>

namespace Quellora::platform::video {

// The video module cannot be loaded: what() says which file and why.
class VideoModuleError : public std::runtime_error {
 public:
  explicit VideoModuleError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Quellora::platform::video
