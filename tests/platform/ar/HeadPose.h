#pragma once

#include <cmath>
#include <numbers>

#include "platform/ar/SimdMath.h"

namespace Quellora::platform::ar {

struct Angles {
  double pitch, yaw, roll;
};

// The liveness capture's head pose: quaternion of the rotation, then the three
// angles, in 32-bit arithmetic, as degrees.
inline Angles headPose(const float4x4& transform) {
  const quatf q = quaternion(transform);
  const float pitch = std::asin(2 * q.y * q.z + 2 * q.w * q.x);
  const float yaw = std::atan2(2 * q.x * q.z - 2 * q.w * q.y, 1 - 2 * (q.x * q.x + q.y * q.y));
  const float roll = std::atan2(2 * q.x * q.y - 2 * q.w * q.z, 1 - 2 * (q.x * q.x + q.z * q.z));
  const float toDegrees = 180 / std::numbers::pi_v<float>;
  return {pitch * toDegrees, yaw * toDegrees, roll * toDegrees};
}

}  // namespace Quellora::platform::ar
