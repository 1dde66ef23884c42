#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ar/Simd.h"

namespace Quellora::platform::ar {

// A face mesh in the face anchor's own space (metres): one texture coordinate per
// vertex, three indices per triangle.
struct FaceGeometry {
  std::vector<float3> vertices;
  std::vector<float2> textureCoordinates;
  std::vector<int16_t> triangleIndices;

  size_t vertexCount() const { return vertices.size(); }
  size_t triangleCount() const { return triangleIndices.size() / 3; }
};

}  // namespace Quellora::platform::ar
