#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/camera/PhotoSettings.h"
#include "platform/foundation/Clock.h"
#include "quellora/Bytes.h"

namespace Quellora::platform::camera {

// A finished still: its file data (JPEG) and what was asked for.
struct CapturePhoto {
  std::optional<Bytes> fileData;
  PhotoSettings settings;
  TimePoint timestamp;
  const std::optional<Bytes>& fileDataRepresentation() const { return fileData; }
};

// A failed still, in the platform's error terms.
struct PhotoError {
  std::string domain;
  int64_t code = 0;
  std::string localizedDescription;
};

}  // namespace Quellora::platform::camera
