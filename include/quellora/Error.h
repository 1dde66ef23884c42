#pragma once

#include <stdexcept>
#include <string>

#include "quellora/Export.h"

namespace Quellora {

// Base of every error type the kit throws; what() is the error's description text.
class QUELLORA_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Quellora
