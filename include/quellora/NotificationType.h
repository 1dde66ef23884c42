#pragma once

#include <cstddef>
#include <functional>

namespace Quellora {

// The kind of the pushed request being answered.
enum class NotificationType { defaultType, approval };

}  // namespace Quellora

template <>
struct std::hash<Quellora::NotificationType> {
  size_t operator()(Quellora::NotificationType type) const noexcept {
    return std::hash<int>()(static_cast<int>(type));
  }
};
