#pragma once

#include <cstdint>
#include <memory>

#include "platform/ar/FaceGeometry.h"

namespace Quellora {

// One face mesh of the liveness capture: segment 0 with the photo, 1...8 for
// the head-turn sectors (sector index plus one).
struct ScannedMesh {
  int64_t segment = 0;
  std::shared_ptr<const platform::ar::FaceGeometry> faceMesh;
};

}  // namespace Quellora
