#pragma once

#include <filesystem>
#include <memory>

#include "platform/camera/FrameSource.h"

namespace cv {
class VideoCapture;
}

namespace Quellora::platform::camera {

// The frames of a video file (OpenCV videoio with FFmpeg), optionally looping.
class VideoFileSource final : public FrameSource {
 public:
  // Throws CameraError when the file cannot be opened.
  VideoFileSource(const std::filesystem::path& file, bool loop);
  ~VideoFileSource() override;
  SourceItem next() override;

 private:
  std::filesystem::path file_;
  std::unique_ptr<cv::VideoCapture> capture_;
  bool loop_;
  int64_t read_ = 0;
};

}  // namespace Quellora::platform::camera
