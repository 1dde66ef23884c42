#pragma once

#include <optional>

namespace Quellora::platform::ar {

// One keyframe of a pose script. Angles in degrees, lengths in metres, time in
// seconds from the start of the script.
struct PoseKeyframe {
  double t = 0;
  double pitch = 0;
  double yaw = 0;
  double roll = 0;
  double distance = 0.4;  // face in front of the camera
  double offsetY = 0;     // face above the camera's axis
  std::optional<double> blinkL;  // missing: the coefficient is not reported
  std::optional<double> blinkR;
  bool face = true;       // false: the anchor is not a face
  bool frame = true;      // false: the update comes without a camera frame
};

}  // namespace Quellora::platform::ar
