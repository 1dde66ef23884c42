/*
 * Shrinks by exact halvings while both sides stay at least twice the target, then makes one
 * bilinear step to the exact size.
 */
#include "platform/vision/Shrink.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelPool.h"

namespace Quellora::platform::vision {

cv::Mat shrink(const cv::Mat& picture, double scale) {
  if (scale >= 1) return picture;
  // For example, 1920x1080 at 0.3 gives a target of 576x324: one halving to 960x540, then bilinear
  // to the target. Each side is kept at least 1 pixel.
  const cv::Size target(std::max(1, int(std::lround(picture.cols * scale))),
                        std::max(1, int(std::lround(picture.rows * scale))));
  cv::Mat out = picture;
  while (out.cols >= 2 * target.width && out.rows >= 2 * target.height) {
    cv::Mat half = imaging::PixelPool::matrix();
    cv::resize(out, half, cv::Size(out.cols / 2, out.rows / 2), 0, 0, cv::INTER_AREA);
    out = half;
  }
  if (out.size() == target) return out;
  cv::Mat last = imaging::PixelPool::matrix();
  cv::resize(out, last, target, 0, 0, cv::INTER_LINEAR);
  return last;
}

}  // namespace Quellora::platform::vision
