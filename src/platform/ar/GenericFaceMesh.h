#pragma once

#include <memory>

#include "platform/ar/FaceGeometry.h"

namespace Quellora::platform::ar {

// A coarse face-shaped mesh (a 10 x 12 grid over half an ellipsoid, 120 vertices)
// that scripted face tracking reports for every face.
std::shared_ptr<const FaceGeometry> genericFaceMesh();

}  // namespace Quellora::platform::ar
