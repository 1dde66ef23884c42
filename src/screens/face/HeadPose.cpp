/*
 * Turns face-tracking transforms into head angles and positions, and sorts poses into head-turn
 * segments. angles converts the rotation through a quaternion to radians. degrees rebases a value
 * on a calibrated rest value. relativePosition and distanceToFace give the face's offset from the
 * camera. orientationAdjustment and calculateSegmentIndex work on values in degrees.
 */
#include "screens/face/HeadPose.h"

#include <cmath>
#include <numbers>

#include "platform/ar/SimdMath.h"

namespace Quellora::HeadPose {

using platform::DeviceOrientation;
using platform::ar::float3;
using platform::ar::float4x4;

namespace {
// All sixteen entries are checked, so a NaN or infinity anywhere rejects the transform.
bool finite(const float4x4& m) {
  for (const auto& c : m.columns)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
  return true;
}
}  // namespace

std::optional<Angles> angles(const float4x4& transform) {
  if (!finite(transform)) return std::nullopt;
  const auto q = platform::ar::quaternion(transform);
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float sinPitch = 2 * y * z + 2 * w * x;
  // Written as a negated range test, so a NaN argument is rejected as well as one outside [-1, 1].
  if (!(sinPitch >= -1.0f && sinPitch <= 1.0f)) return std::nullopt;
  Angles a;
  a.pitch = std::asin(sinPitch);
  a.yaw = std::atan2(2 * x * z - 2 * w * y, 1 - 2 * (x * x + y * y));
  a.roll = std::atan2(2 * x * y - 2 * w * z, 1 - 2 * (x * x + z * z));
  return a;
}

double degrees(float radians, float initial) {
  // For example, radians 0.5 with initial 0 gives about 28.65.
  const float value = (radians - initial) * 180.0f / std::numbers::pi_v<float>;
  return static_cast<double>(value);
}

float3 relativePosition(const float4x4& face, const float4x4& camera) {
  const auto& f = face.columns[3];
  const auto& c = camera.columns[3];
  // The translation of each transform is its fourth column.
  return {f.x - c.x, f.y - c.y, f.z - c.z};
}

// For example, z = -0.404 gives round(40.4) = 40.
float distanceToFace(const float3& relativePosition) { return std::round(-100.0f * relativePosition.z); }

double orientationAdjustment(DeviceOrientation from, DeviceOrientation to) {
  auto index = [](DeviceOrientation o) -> int {
    switch (o) {
      case DeviceOrientation::portrait: return 0;
      case DeviceOrientation::portraitUpsideDown: return 1;
      case DeviceOrientation::landscapeLeft: return 2;
      case DeviceOrientation::landscapeRight: return 3;
      default: return -1;
    }
  };
  static constexpr double kTable[4][4] = {
      {0, 180, 90, -90}, {-180, 0, -90, 90}, {-90, 90, 0, 180}, {90, -90, -180, 0}};
  const int f = index(from), t = index(to);
  // An orientation outside the four known ones gives no correction. For example, portrait to
  // landscapeLeft reads row 0, column 2, which is 90.
  return f < 0 || t < 0 ? 0 : kTable[f][t];
}

int calculateSegmentIndex(double yaw, double pitch, double /*roll*/) {
  constexpr double kBand = 3;
  // The pitch checks come first, so yaw 2 with pitch 2 gives 4, not 6. Yaw 12 with pitch 2 gives
  // 6.
  if (pitch > 0 && std::fabs(yaw) <= kBand) return 4;
  if (pitch < 0 && std::fabs(yaw) <= kBand) return 0;
  if (yaw > 0 && std::fabs(pitch) <= kBand) return 6;
  if (yaw < 0 && std::fabs(pitch) <= kBand) return 2;
  if (pitch > 0 && yaw > 0) return 5;
  if (pitch > 0 && yaw < 0) return 1;
  if (pitch < 0 && yaw > 0) return 3;
  if (pitch < 0 && yaw < 0) return 7;
  // Reached only when yaw or pitch is exactly 0 outside the bands, or when both are 0.
  return -1;
}

}  // namespace Quellora::HeadPose
