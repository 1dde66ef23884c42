#pragma once

#include <memory>
#include <string>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::video {
class VideoStream;
}

namespace Quellora::platform::camera {

class CameraAuthorization;

// A V4L2 webcam through the kit's video module (OpenCV CAP_V4L2, MJPG, 1280x720).
// A webcam that stops giving frames ends the source with a failure.
class V4L2Source final : public FrameSource {
 public:
  // Throws CameraError (also when the video module is missing); a refused device
  // node (EACCES) also marks access as denied.
  V4L2Source(const std::string& devicePath, const std::shared_ptr<CameraAuthorization>& authorization);
  ~V4L2Source() override;
  SourceItem next() override;

 private:
  std::string path_;
  std::unique_ptr<video::VideoStream> stream_;
};

}  // namespace Quellora::platform::camera
