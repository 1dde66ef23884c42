#include "platform/camera/StillImageSource.h"

#include <opencv2/imgcodecs.hpp>

#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"

namespace Quellora::platform::camera {

StillImageSource::StillImageSource(const std::filesystem::path& file) {
  const cv::Mat pixels = cv::imread(file.string(), cv::IMREAD_COLOR);
  if (pixels.empty()) throw CameraError("Cannot read the picture " + file.string());
  frame_ = makeFrame(pixels);
}

}  // namespace Quellora::platform::camera
