#pragma once

#include <filesystem>
#include <memory>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::video {
class VideoStream;
}

namespace Quellora::platform::camera {

// The frames of a video file (the kit's video module: OpenCV videoio with FFmpeg),
// optionally looping.
class VideoFileSource final : public FrameSource {
 public:
  // Throws CameraError when the file cannot be opened or the video module is missing.
  VideoFileSource(const std::filesystem::path& file, bool loop);
  ~VideoFileSource() override;
  SourceItem next() override;

 private:
  std::filesystem::path file_;
  std::unique_ptr<video::VideoStream> stream_;
  bool loop_;
  int64_t read_ = 0;
};

}  // namespace Quellora::platform::camera
