#include "platform/camera/VideoFileSource.h"

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"

namespace Quellora::platform::camera {

VideoFileSource::VideoFileSource(const std::filesystem::path& file, bool loop)
    : file_(file), capture_(std::make_unique<cv::VideoCapture>()), loop_(loop) {
  if (!std::filesystem::is_regular_file(file) || !capture_->open(file.string(), cv::CAP_FFMPEG))
    throw CameraError("Cannot open the video " + file.string());
}

VideoFileSource::~VideoFileSource() = default;

SourceItem VideoFileSource::next() {
  cv::Mat pixels;
  if (!capture_->read(pixels) || pixels.empty()) {
    if (read_ == 0) return SourceItem::failure("The video " + file_.string() + " has no frames");
    if (!loop_) return SourceItem::end();
    if (!capture_->open(file_.string(), cv::CAP_FFMPEG) || !capture_->read(pixels) || pixels.empty())
      return SourceItem::failure("Cannot read the video " + file_.string() + " again");
  }
  ++read_;
  return SourceItem::of(makeFrame(pixels));
}

}  // namespace Quellora::platform::camera
