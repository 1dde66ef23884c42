/*
 * Turns a source picture into the pixels a connection delivers. A centre crop to the format's
 * aspect, shrunk further by the zoom, is scaled to the format size; the result is then turned and
 * mirrored.
 */
#include "platform/camera/FramePipeline.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace Quellora::platform::camera {

namespace {
// Example: a 1920x1080 source with a 640x480 format has aspect 4/3. Width 1920 gives height 1440,
// which is too tall, so height becomes 1080 and width 1440. At zoom 2 the crop is 720x540 at (600,
// 270).
cv::Rect centreCrop(cv::Size source, cv::Size format, double zoom) {
  const double aspect = double(format.width) / format.height;
  double width = source.width;
  double height = width / aspect;
  if (height > source.height) {
    height = source.height;
    width = height * aspect;
  }
  width /= std::max(zoom, 1.0);
  height /= std::max(zoom, 1.0);
  const int w = std::max(2, static_cast<int>(std::lround(width)));
  const int h = std::max(2, static_cast<int>(std::lround(height)));
  return {(source.width - w) / 2, (source.height - h) / 2, std::min(w, source.width), std::min(h, source.height)};
}
}  // namespace

cv::Mat prepareFrame(const cv::Mat& bgr, const FrameGeometry& geometry) {
  cv::Mat fitted = bgr;
  // A picture already at the format size with zoom 1 skips cropping and resizing, and the Mat
  // header shares its pixels.
  if (bgr.size() != geometry.formatSize || geometry.zoom > 1) {
    const cv::Mat cropped = bgr(centreCrop(bgr.size(), geometry.formatSize, geometry.zoom));
    cv::resize(cropped, fitted, geometry.formatSize, 0, 0,
               cropped.cols > geometry.formatSize.width ? cv::INTER_AREA : cv::INTER_LINEAR);
  }
  cv::Mat turned = fitted;
  switch (geometry.rotationDegrees) {
    case 90: cv::rotate(fitted, turned, cv::ROTATE_90_CLOCKWISE); break;
    case 180: cv::rotate(fitted, turned, cv::ROTATE_180); break;
    case 270: cv::rotate(fitted, turned, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: break;
  }
  if (!geometry.mirrored) return turned;
  cv::Mat flipped;
  cv::flip(turned, flipped, 1);
  return flipped;
}

}  // namespace Quellora::platform::camera
