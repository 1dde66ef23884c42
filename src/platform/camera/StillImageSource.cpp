/*
 * Decodes the picture file once, within the camera frame budget, and keeps the resulting frame to
 * hand out at every frame time. A file that cannot be read throws at construction, never later.
 */
#include "platform/camera/StillImageSource.h"

#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::camera {

StillImageSource::StillImageSource(const std::filesystem::path& file) {
  const auto picture = imaging::ImageCodec::readFile(file, imaging::ImageCodec::cameraFrameBudget);
  if (!picture) throw CameraError("Cannot read the picture " + file.string());
  frame_ = makeFrame(imaging::matOf(*picture->bitmap()));
}

}  // namespace Quellora::platform::camera
