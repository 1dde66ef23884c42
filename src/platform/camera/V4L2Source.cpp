#include "platform/camera/V4L2Source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"

namespace Quellora::platform::camera {

V4L2Source::V4L2Source(const std::string& devicePath, const std::shared_ptr<CameraAuthorization>& authorization)
    : path_(devicePath), capture_(std::make_unique<cv::VideoCapture>()) {
  const int probe = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
  if (probe < 0) {
    if (errno == EACCES && authorization) authorization->noteAccessDenied();
    throw CameraError("Cannot open the webcam " + devicePath);
  }
  ::close(probe);
  if (!capture_->open(devicePath, cv::CAP_V4L2)) throw CameraError("Cannot open the webcam " + devicePath);
  capture_->set(cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
  capture_->set(cv::CAP_PROP_FRAME_WIDTH, 1280);
  capture_->set(cv::CAP_PROP_FRAME_HEIGHT, 720);
  capture_->set(cv::CAP_PROP_FPS, 30);
}

V4L2Source::~V4L2Source() = default;

SourceItem V4L2Source::next() {
  cv::Mat pixels;
  if (!capture_->read(pixels) || pixels.empty()) return SourceItem::failure("The webcam " + path_ + " stopped");
  return SourceItem::of(makeFrame(pixels));
}

}  // namespace Quellora::platform::camera
