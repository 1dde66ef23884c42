/*
 * Holds the last liveness photo and face-mesh text in one process-wide instance, with every read
 * and write of either field taken under one mutex. Also encodes the photo as base64 PNG or
 * full-quality JPEG. Both encoders go through renderedPhoto, so the three outcomes (empty string,
 * absent, text) are decided the same way.
 */
#include "capture/FaceCapture.h"

#include "platform/imaging/ImageCodec.h"
#include "sdk/Base64.h"

namespace Quellora {

using platform::imaging::Image;
using platform::imaging::ImageCodec;

FaceCapture& FaceCapture::shared() {
  // Allocated on first use and never deleted, so the instance stays valid during static
  // destruction. The language makes this first initialisation thread-safe.
  static FaceCapture* capture = new FaceCapture();
  return *capture;
}

std::optional<Image> FaceCapture::capturedImage() const {
  std::lock_guard lock(mutex_);
  return capturedImage_;
}

void FaceCapture::setCapturedImage(std::optional<Image> image) {
  std::lock_guard lock(mutex_);
  capturedImage_ = std::move(image);
}

std::optional<std::string> FaceCapture::faceMeshData() const {
  std::lock_guard lock(mutex_);
  return faceMeshData_;
}

void FaceCapture::setFaceMeshData(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  faceMeshData_ = std::move(text);
}

// Clears both fields under a single lock, so no reader sees one cleared and the other not.
void FaceCapture::reset() {
  std::lock_guard lock(mutex_);
  capturedImage_.reset();
  faceMeshData_.reset();
}

// `hasPhoto` lets callers tell no photo apart from a photo that cannot be rendered. The photo is
// taken through capturedImage, so the lock is released before rendering.
std::optional<Image> FaceCapture::renderedPhoto(bool& hasPhoto) const {
  const auto photo = capturedImage();
  hasPhoto = photo.has_value();
  if (!photo) return std::nullopt;
  auto bitmap = photo->renderedBitmap();
  if (!bitmap) return std::nullopt;
  return Image(std::move(*bitmap));
}

std::optional<std::string> FaceCapture::base64PNG() const {
  bool hasPhoto = false;
  const auto image = renderedPhoto(hasPhoto);
  // With no photo stored, the result is an empty string, not absence.
  if (!hasPhoto) return std::string();
  if (!image) return std::nullopt;
  const auto bytes = ImageCodec::encodePNG(*image);
  if (!bytes) return std::nullopt;
  return Base64::encode(*bytes);
}

std::optional<std::string> FaceCapture::base64JPEG() const {
  bool hasPhoto = false;
  const auto image = renderedPhoto(hasPhoto);
  if (!hasPhoto) return std::string();
  if (!image) return std::nullopt;
  const auto bytes = ImageCodec::encodeJPEG(*image, 1.0);
  if (!bytes) return std::nullopt;
  return Base64::encode(*bytes);
}

}  // namespace Quellora
