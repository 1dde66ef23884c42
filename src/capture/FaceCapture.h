#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/imaging/Image.h"

namespace Quellora {

// The liveness photo and the face-mesh JSON text of the last liveness capture.
class FaceCapture {
 public:
  static FaceCapture& shared();

  std::optional<platform::imaging::Image> capturedImage() const;
  void setCapturedImage(std::optional<platform::imaging::Image> image);
  std::optional<std::string> faceMeshData() const;
  void setFaceMeshData(std::optional<std::string> text);

  // The photo's pixels re-rendered (orientation up) as standard base64: "" without
  // a photo, absent when the photo has no pixels or encoding fails.
  std::optional<std::string> base64PNG() const;
  // JPEG at full quality.
  std::optional<std::string> base64JPEG() const;
  // Does nothing.
  void validate() const {}
  void reset();

 private:
  std::optional<platform::imaging::Image> renderedPhoto(bool& hasPhoto) const;

  mutable std::mutex mutex_;
  std::optional<platform::imaging::Image> capturedImage_;
  std::optional<std::string> faceMeshData_;
};

}  // namespace Quellora
