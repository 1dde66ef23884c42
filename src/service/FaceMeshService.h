#pragma once

#include <optional>
#include <string>

#include "quellora/Bytes.h"
#include "quellora/Environment.h"
#include "quellora/FaceMeshResponse.h"

namespace Quellora {

// Uploads a captured face mesh, or a face photo alone, to the face-mesh
// endpoint of an environment. Photos are given as JPEG bytes (the kit has no
// image type yet); they are sent as base64 unchanged.
class FaceMeshService {
 public:
  FaceMeshService() = delete;

  // `key` becomes the session key; an absent or empty photo is left out.
  static FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                         Environment environment, const std::optional<Bytes>& faceImage = std::nullopt);
  // A photo-only upload with empty mesh data; an empty photo fails with APIError::invalidData.
  static FaceMeshResponse uploadFaceImage(const std::string& key, const Bytes& image, Environment environment);

 private:
  static FaceMeshResponse upload(const std::string& key, const std::string& faceMeshData, Environment environment,
                                 const std::optional<Bytes>& faceImage, const std::string& what,
                                 const std::string& idLabel);
  // Now in UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'".
  static std::string generateTimestamp();
};

}  // namespace Quellora
