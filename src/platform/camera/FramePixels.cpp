/*
 * Wraps OpenCV pixels in a shared Frame, converting grey and BGRA to BGR; any other channel count
 * is stored as given.
 */
#include "platform/camera/FramePixels.h"

#include <opencv2/imgproc.hpp>

#include "platform/video/VideoPicturePixels.h"

namespace Quellora::platform::camera {

Frame makeFrame(const cv::Mat& pixels) {
  auto store = std::make_shared<FramePixels>();
  switch (pixels.channels()) {
    case 1: cv::cvtColor(pixels, store->bgr, cv::COLOR_GRAY2BGR); break;
    case 4: cv::cvtColor(pixels, store->bgr, cv::COLOR_BGRA2BGR); break;
    default: store->bgr = pixels; break;
  }
  const int width = store->bgr.cols;
  const int height = store->bgr.rows;
  return Frame{std::move(store), width, height};
}

Frame copyFrame(const video::VideoPicture& picture) {
  const cv::Mat borrowed = video::borrowedMat(picture);
  // Three-channel pixels are cloned because the borrowed matrix points into the picture's memory.
  // Other channel counts get fresh memory from cvtColor anyway.
  return makeFrame(borrowed.channels() == 3 ? borrowed.clone() : borrowed);
}

}  // namespace Quellora::platform::camera
