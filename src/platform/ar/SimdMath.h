#pragma once

#include "platform/ar/Simd.h"

namespace Quellora::platform::ar {

// A unit quaternion: vector part (x, y, z), real part w.
struct quatf {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;
};

float4x4 operator*(const float4x4& a, const float4x4& b);
// Right-handed rotations by `radians` about one axis.
float4x4 rotationX(float radians);
float4x4 rotationY(float radians);
float4x4 rotationZ(float radians);
float4x4 translation(float x, float y, float z);
// The rotation part (upper-left 3x3) as a quaternion, by the trace-based conversion.
quatf quaternion(const float4x4& m);

}  // namespace Quellora::platform::ar
