#pragma once

#include <optional>
#include <string>

#include "platform/camera/CameraTypes.h"
#include "platform/foundation/Geometry.h"

namespace Quellora::platform::camera {

// A code or face found in a frame; bounds are normalised to the frame (0...1).
struct MetadataObject {
  MetadataObjectType type = MetadataObjectType::face;
  CGRect bounds;
  std::optional<std::string> stringValue;  // codes only
  bool operator==(const MetadataObject&) const = default;
};

}  // namespace Quellora::platform::camera
