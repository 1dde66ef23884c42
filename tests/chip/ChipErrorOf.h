#pragma once

#include <functional>
#include <optional>

#include "chip/base/ZUDIvevaravIrarazError.h"

namespace Quellora {

// Runs `call` and returns the kind of the chip error it raises, if any.
inline std::optional<ZUDIvevaravIrarazError::Kind> chipErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ZUDIvevaravIrarazError& error) {
    return error.kind();
  }
  return std::nullopt;
}

}  // namespace Quellora
