/*
 * Stores a captured picture and its exit orientation under one mutex, and encodes the stored
 * picture as base64 PNG or JPEG for export. Each accessor reads or writes a copy under the lock,
 * so no reader sees a half-written value.
 */
#include "capture/ScannedImage.h"

#include "platform/imaging/ImageCodec.h"
#include "sdk/Base64.h"

namespace Quellora {

using platform::imaging::ImageCodec;

std::optional<platform::imaging::Image> ScannedImage::capturedImage() const {
  std::lock_guard lock(mutex_);
  return capturedImage_;
}

void ScannedImage::setCapturedImage(std::optional<platform::imaging::Image> image) {
  std::lock_guard lock(mutex_);
  capturedImage_ = std::move(image);
}

std::optional<platform::imaging::Orientation> ScannedImage::exitOrientation() const {
  std::lock_guard lock(mutex_);
  return exitOrientation_;
}

void ScannedImage::setExitOrientation(std::optional<platform::imaging::Orientation> orientation) {
  std::lock_guard lock(mutex_);
  exitOrientation_ = orientation;
}

std::optional<std::string> ScannedImage::base64PNG() const {
  // The picture is first copied out through the locked getter, so encoding runs without holding
  // the mutex. Because the call is virtual, an override of capturedImage decides what gets
  // encoded.
  const auto image = capturedImage();
  if (!image) return std::nullopt;
  const auto bytes = ImageCodec::encodePNG(*image);
  if (!bytes) return std::nullopt;
  return Base64::encode(*bytes);
}

// Gives the same bytes as base64PNG; nothing is cropped.
std::optional<std::string> ScannedImage::base64PNGExtracted() const { return base64PNG(); }

std::optional<std::string> ScannedImage::base64JPEGExtracted() const {
  const auto image = capturedImage();
  if (!image) return std::nullopt;
  // 1.0 is the highest JPEG quality setting.
  const auto bytes = ImageCodec::encodeJPEG(*image, 1.0);
  if (!bytes) return std::nullopt;
  return Base64::encode(*bytes);
}

}  // namespace Quellora
