#pragma once

#include <vector>

#include "capture/ScannedImage.h"
#include "capture/ScannedMesh.h"

namespace Quellora {

// The face scan of the liveness capture: its meshes in capture order.
class ScannedFace : public ScannedImage {
 public:
  static ScannedFace& shared();

  std::vector<ScannedMesh> scannedMeshes() const;
  void setScannedMeshes(std::vector<ScannedMesh> meshes);
  void appendMesh(ScannedMesh mesh);

 private:
  mutable std::mutex meshMutex_;
  std::vector<ScannedMesh> scannedMeshes_;
};

}  // namespace Quellora
