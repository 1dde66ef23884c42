/*
 * Opens a webcam through the video module at 1280x720 and 30 fps and turns each picture it reads
 * into a frame, ending with a failure item once reading stops.
 */
#include "platform/camera/V4L2Source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"
#include "platform/video/LoadedVideoModule.h"
#include "platform/video/VideoModuleError.h"

namespace Quellora::platform::camera {

V4L2Source::V4L2Source(const std::string& devicePath, const std::shared_ptr<CameraAuthorization>& authorization)
    : path_(devicePath) {
  const std::string cannot = "Cannot open the webcam " + devicePath;
  // A plain open comes first, so that a refused node (EACCES) can be noted with the authorization
  // before the video module tries; the probe is closed at once.
  const int probe = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
  if (probe < 0) {
    if (errno == EACCES && authorization) authorization->noteAccessDenied();
    throw CameraError(cannot);
  }
  ::close(probe);
  try {
    stream_ = video::loadedVideoModule().openWebcam(devicePath.c_str(), 1280, 720, 30);
  } catch (const video::VideoModuleError& error) {
    // Video module errors become CameraError, keeping their message.
    throw CameraError(cannot + ": " + error.what());
  }
  if (!stream_) throw CameraError(cannot);
}

V4L2Source::~V4L2Source() = default;

SourceItem V4L2Source::next() {
  video::VideoPicture picture;
  if (!stream_->read(picture)) return SourceItem::failure("The webcam " + path_ + " stopped");
  return SourceItem::of(copyFrame(picture));
}

}  // namespace Quellora::platform::camera
