/*
 * Holds the process-wide face scan and guards its mesh list with its own mutex, separate from the
 * lock the base picture uses.
 */
#include "capture/ScannedFace.h"

namespace Quellora {

ScannedFace& ScannedFace::shared() {
  // Allocated once and never deleted, so it stays usable during static destruction; initialising
  // the local static is thread-safe.
  static ScannedFace* face = new ScannedFace();
  return *face;
}

std::vector<ScannedMesh> ScannedFace::scannedMeshes() const {
  std::lock_guard lock(meshMutex_);
  // Returns a copy, so callers can iterate over it without holding the lock.
  return scannedMeshes_;
}

void ScannedFace::setScannedMeshes(std::vector<ScannedMesh> meshes) {
  std::lock_guard lock(meshMutex_);
  scannedMeshes_ = std::move(meshes);
}

void ScannedFace::appendMesh(ScannedMesh mesh) {
  std::lock_guard lock(meshMutex_);
  scannedMeshes_.push_back(std::move(mesh));
}

}  // namespace Quellora
