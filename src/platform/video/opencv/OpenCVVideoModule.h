#pragma once

#include "platform/video/VideoModule.h"

namespace Quellora::platform::video {

// The video module's one implementation: OpenCV videoio with FFmpeg for files and
// V4L2 for webcams.
class OpenCVVideoModule final : public VideoModule {
 public:
  std::unique_ptr<VideoStream> openFile(const char* path) override;
  std::unique_ptr<VideoStream> openWebcam(const char* devicePath, int width, int height, int framesPerSecond) override;
};

}  // namespace Quellora::platform::video
