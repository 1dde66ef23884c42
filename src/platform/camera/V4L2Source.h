#pragma once

#include <memory>
#include <string>

#include "platform/camera/FrameSource.h"

namespace cv {
class VideoCapture;
}

namespace Quellora::platform::camera {

class CameraAuthorization;

// A V4L2 webcam through OpenCV (CAP_V4L2, MJPG, 1280x720). A webcam that stops
// giving frames ends the source with a failure.
class V4L2Source final : public FrameSource {
 public:
  // Throws CameraError; a refused device node (EACCES) also marks access as denied.
  V4L2Source(const std::string& devicePath, const std::shared_ptr<CameraAuthorization>& authorization);
  ~V4L2Source() override;
  SourceItem next() override;

 private:
  std::string path_;
  std::unique_ptr<cv::VideoCapture> capture_;
};

}  // namespace Quellora::platform::camera
