#pragma once

#include <map>
#include <memory>

#include "platform/ar/BlendShapeLocation.h"
#include "platform/ar/FaceGeometry.h"
#include "platform/ar/Simd.h"

namespace Quellora::platform::ar {

// One tracked anchor. Face anchors carry a mesh and blend shapes; other anchors
// only a transform.
struct Anchor {
  enum class Kind { face, other };

  Kind kind = Kind::face;
  // World space, column-major; the camera looks down -z.
  float4x4 transform;
  // Shared: one mesh may serve many updates. Empty for other anchors.
  std::shared_ptr<const FaceGeometry> geometry;
  // Coefficients the tracker did not report are missing.
  std::map<BlendShapeLocation, float> blendShapes;

  bool isFaceAnchor() const { return kind == Kind::face; }
};

}  // namespace Quellora::platform::ar
