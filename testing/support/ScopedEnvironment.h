#pragma once

#include <optional>
#include <string>

namespace Quellora::testing {

// Sets an environment variable (or removes it, for a null value) for the life of the
// object; its earlier value comes back after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace Quellora::testing
