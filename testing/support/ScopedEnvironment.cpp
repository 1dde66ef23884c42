/*
 * Remembers a variable's value when constructed, then sets or removes the variable; the destructor
 * writes the remembered value back, or removes the variable if it had none.
 */
#include "testing/support/ScopedEnvironment.h"

#include <stdlib.h>

namespace Quellora::testing {

namespace {
void put(const std::string& name, const char* value) {
  if (value) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
  // The string getenv returns may change once setenv runs, so it is copied into previous_ before
  // put is called.
  if (const char* previous = ::getenv(name_.c_str())) previous_ = previous;
  put(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { put(name_, previous_ ? previous_->c_str() : nullptr); }

}  // namespace Quellora::testing
