#pragma once

#include <string>

#include "platform/camera/CameraError.h"
#include "platform/camera/CameraTypes.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform::camera {

// The camera stand-in's logger.
inline const OSLog& cameraLog() {
  static const OSLog log("com.quellora.platform", "camera");
  return log;
}

// A misuse the phone would abort on: thrown in strict mode, logged in lenient mode.
inline void reportMisuse(UsageMode mode, const std::string& message) {
  if (mode == UsageMode::strict) throw CameraUsageError(message);
  cameraLog().log(OSLogType::error, message);
}

}  // namespace Quellora::platform::camera
