#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Clock.h"

namespace Quellora::platform::camera {

// One setting change of a device, as recorded for assertions.
struct DeviceEvent {
  std::string setting;   // for example "focusMode", "videoZoomFactor"
  nlohmann::json value;  // the value it took
  bool locked = false;   // the device was locked for configuration
  bool inBatch = false;  // inside a session's begin/commit configuration
  TimePoint time;
};

}  // namespace Quellora::platform::camera
