#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/ScannedMesh.h"
#include "platform/ar/FaceGeometry.h"

namespace Quellora {

// The liveness log and the face-mesh files of one capture run. The log is
// "ARLog.txt" in the documents folder; the meshes go to a private folder of
// this run ("face" + segment + ".obj", JSON text) below `meshRoot`, which
// nothing but liveness runs uses. Folders are 0700, files 0600. Failures are
// reported as debug lines with the source "LivenessView" and never thrown.
class LivenessFiles {
 public:
  LivenessFiles(std::filesystem::path logFile, std::filesystem::path meshRoot);
  // In the kit's data home.
  static LivenessFiles inDataHome();

  const std::filesystem::path& logFile() const { return logFile_; }
  const std::filesystem::path& meshRoot() const { return meshRoot_; }
  const std::filesystem::path& runFolder() const { return runFolder_; }

  // Appends `line` (control characters escaped) and a line feed.
  void appendLogLine(std::string_view line) const;
  void clearLogFile() const;
  // Writes each mesh; returns the JSON text of the last one encoded.
  std::optional<std::string> writeMeshes(const std::vector<ScannedMesh>& meshes) const;
  // This run's mesh folder, and everything earlier runs left in `meshRoot`.
  void removeRunFolder() const;
  void removeLeftovers() const;

 private:
  std::filesystem::path logFile_;
  std::filesystem::path meshRoot_;
  std::filesystem::path runFolder_;
};

// The pretty-printed JSON object of a face mesh: "vertices", "textureCoordinates"
// and "triangleIndices", numbers at their own width. Absent when a number is not
// finite (JSON has no form for it).
std::optional<std::string> faceMeshJSON(const platform::ar::FaceGeometry& geometry);
// Control characters as \n, \r, \t or \u00XX; the rest unchanged.
std::string escapeControlCharacters(std::string_view text);

}  // namespace Quellora
