/*
 * Receives one finished camera photo and calls the completion exactly once per callback, with
 * either a decoded picture or an error but never both.
 */
#include "capture/PhotoCaptureDelegate.h"

#include "platform/imaging/ImageCodec.h"

namespace Quellora {

void PhotoCaptureDelegate::photoOutput(platform::camera::PhotoOutput&, const platform::camera::CapturePhoto& photo,
                                       const std::optional<platform::camera::PhotoError>& error) {
  if (error) {
    completion_(std::nullopt, error);
    return;
  }
  if (const auto& data = photo.fileDataRepresentation()) {
    // Decoding is bounded by the codec's camera-frame budget. Missing data and a failed decode
    // both fall through to the generic error below.
    if (auto image = platform::imaging::ImageCodec::decode(*data, platform::imaging::ImageCodec::cameraFrameBudget)) {
      completion_(std::move(image), std::nullopt);
      return;
    }
  }
  completion_(std::nullopt, platform::camera::PhotoError{"PhotoCaptureError", -1, "Failed to process photo data"});
}

}  // namespace Quellora
