#pragma once

#include <optional>
#include <string>

#include "platform/imaging/Image.h"
#include "quellora/Environment.h"
#include "quellora/FaceMeshResponse.h"

namespace Quellora {

// Uploads a captured face mesh, or a face photo alone, to the face-mesh
// endpoint of an environment. Photos are sent as base64 JPEG at quality 0.8.
class FaceMeshService {
 public:
  FaceMeshService() = delete;

  static constexpr double jpegQuality = 0.8;

  // `key` becomes the session key; an absent photo, or one that does not encode, is left out.
  static FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                         Environment environment,
                                         const std::optional<platform::imaging::Image>& faceImage = std::nullopt);
  // A photo-only upload with empty mesh data; a photo that does not encode (the empty
  // image) fails with APIError::invalidData before anything is sent.
  static FaceMeshResponse uploadFaceImage(const std::string& key, const platform::imaging::Image& image,
                                          Environment environment);

 private:
  static FaceMeshResponse upload(const std::string& key, const std::string& faceMeshData, Environment environment,
                                 const std::optional<std::string>& faceImageBase64, const std::string& what,
                                 const std::string& idLabel);
  // Now in UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'".
  static std::string generateTimestamp();
};

}  // namespace Quellora
