#pragma once

#include <opencv2/videoio.hpp>

#include "platform/video/VideoStream.h"

namespace Quellora::platform::video {

// A video file (FFmpeg) or V4L2 webcam through OpenCV videoio.
class OpenCVVideoStream final : public VideoStream {
 public:
  // Takes an opened capture.
  explicit OpenCVVideoStream(cv::VideoCapture capture);
  double framesPerSecond() const override;
  int64_t frameCount() const override;
  void seek(int64_t index) override;
  bool read(VideoPicture& picture) override;
  bool skip() override;

 private:
  cv::VideoCapture capture_;
  cv::Mat pixels_;  // the last picture read, reused by the next read
};

}  // namespace Quellora::platform::video
