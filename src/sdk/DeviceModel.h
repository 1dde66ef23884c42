#pragma once

#include <string>
#include <string_view>

namespace Quellora {

// The device's marketing model name, for logs and exports.
class DeviceModel {
 public:
  // The model name of the current device's machine identifier, or the identifier itself.
  static std::string modelName();
  // The model name for `identifier` (exact match), or `identifier` unchanged.
  static std::string modelName(std::string_view identifier);
};

}  // namespace Quellora
