#pragma once

#include <string>

#include "sdk/DeviceType.h"

namespace Quellora {

class DeviceDetector {
 public:
  // The raw machine identifier, or "unknown" when it is not valid UTF-8.
  static std::string modelName();
  static DeviceType getCurrentDevice();
  static bool isIpad();
  static bool isIphone();
};

}  // namespace Quellora
