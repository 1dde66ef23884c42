#pragma once

#include <optional>

#include "platform/ar/Simd.h"
#include "platform/device/DeviceOrientationProvider.h"

namespace Quellora::HeadPose {

// Head angles in radians.
struct Angles {
  float pitch = 0;
  float yaw = 0;
  float roll = 0;
};

// The angles of a face transform's rotation, through its quaternion. Absent when
// the transform holds a non-finite entry or the pitch's asin argument lies
// outside [-1, 1].
std::optional<Angles> angles(const platform::ar::float4x4& transform);
// (radians - initial) in degrees, in float arithmetic, then widened.
double degrees(float radians, float initial = 0);
// The face's translation minus the camera's, in world coordinates.
platform::ar::float3 relativePosition(const platform::ar::float4x4& face, const platform::ar::float4x4& camera);
// -100 * z in whole centimetres, halves rounded away from zero.
float distanceToFace(const platform::ar::float3& relativePosition);
// The yaw correction in degrees for a device turned from `from` to `to`.
double orientationAdjustment(platform::DeviceOrientation from, platform::DeviceOrientation to);
// The head-turn segment 0...7 of a pose in degrees, or -1: first match wins,
// bands of +-3 degrees around the axes. Roll takes no part.
int calculateSegmentIndex(double yaw, double pitch, double roll);

}  // namespace Quellora::HeadPose
