/*
 * Builds once the mesh that scripted face anchors carry. makeMesh samples a grid over the front
 * half of an ellipsoid, gives each point its grid position as its texture coordinate, and joins
 * neighbours into two triangles per cell. genericFaceMesh keeps the result in a function-local
 * static and returns that one shared object.
 */
#include "platform/ar/GenericFaceMesh.h"

#include <cmath>
#include <numbers>

namespace Quellora::platform::ar {

namespace {
constexpr int kColumns = 10;
constexpr int kRows = 12;
// Half-axes in metres: width, height, depth of a face.
constexpr float kHalfWidth = 0.075f, kHalfHeight = 0.11f, kDepth = 0.06f;

FaceGeometry makeMesh() {
  FaceGeometry mesh;
  for (int row = 0; row < kRows; ++row) {
    const float v = static_cast<float>(row) / (kRows - 1);
    // The angle spans 90% of -90...90 degrees, so rows stop near ±81 degrees; row 0 gets a
    // positive y, the top.
    const float latitude = (v - 0.5f) * std::numbers::pi_v<float> * 0.9f;
    for (int col = 0; col < kColumns; ++col) {
      const float u = static_cast<float>(col) / (kColumns - 1);
      const float longitude = (u - 0.5f) * std::numbers::pi_v<float> * 0.9f;
      // The face looks down +z of its own space, the tip of the nose foremost.
      mesh.vertices.push_back({kHalfWidth * std::cos(latitude) * std::sin(longitude), -kHalfHeight * std::sin(latitude),
                               kDepth * std::cos(latitude) * std::cos(longitude)});
      mesh.textureCoordinates.push_back({u, v});
    }
  }
  for (int row = 0; row + 1 < kRows; ++row) {
    for (int col = 0; col + 1 < kColumns; ++col) {
      const auto a = static_cast<int16_t>(row * kColumns + col), b = static_cast<int16_t>(a + 1),
                 c = static_cast<int16_t>(a + kColumns), d = static_cast<int16_t>(c + 1);
      // The 11 x 9 cells give 198 triangles; the largest index, 119, fits int16_t.
      mesh.triangleIndices.insert(mesh.triangleIndices.end(), {a, c, b, b, c, d});
    }
  }
  return mesh;
}
}  // namespace

std::shared_ptr<const FaceGeometry> genericFaceMesh() {
  static const auto mesh = std::make_shared<const FaceGeometry>(makeMesh());
  return mesh;
}

}  // namespace Quellora::platform::ar
