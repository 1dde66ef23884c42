#pragma once

#include <array>

namespace Quellora::platform::ar {

struct float2 {
  float x = 0;
  float y = 0;
};

struct float3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

struct float4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
};

// A 4x4 matrix stored by columns: columns[3] holds the translation.
struct float4x4 {
  std::array<float4, 4> columns{float4{1, 0, 0, 0}, float4{0, 1, 0, 0}, float4{0, 0, 1, 0},
                                float4{0, 0, 0, 1}};
};

}  // namespace Quellora::platform::ar
