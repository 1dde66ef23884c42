#define ZX_USE_UTF8
#include "platform/vision/BarcodeFinder.h"

#include <cmath>
#include <vector>

#include <ZXing/ReadBarcode.h>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelPool.h"

namespace Quellora::platform::vision {

namespace {

std::optional<FoundBarcode> decode(const cv::Mat& grey) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::PDF417);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setBinarizer(ZXing::Binarizer::LocalAverage);
  hints.setMaxNumberOfSymbols(1);
  const ZXing::ImageView view(grey.data, grey.cols, grey.rows, ZXing::ImageFormat::Lum, int(grey.step));
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  const auto& bytes = result.bytes();
  const auto& p = result.position();
  const auto point = [](const ZXing::PointI& q) { return cv::Point2f(float(q.x), float(q.y)); };
  return FoundBarcode{std::string(bytes.begin(), bytes.end()),
                      {point(p.topLeft()), point(p.topRight()), point(p.bottomRight()), point(p.bottomLeft())}};
}

float distance(cv::Point2f a, cv::Point2f b) { return float(std::hypot(a.x - b.x, a.y - b.y)); }

}  // namespace

std::optional<FoundBarcode> BarcodeFinder::find(const cv::Mat& bgra, const std::optional<FoundDocument>& document) {
  if (!document) {
    cv::Mat grey = imaging::PixelPool::matrix();
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    return decode(grey);
  }

  // Start the warp at a corner of a long side so that side runs horizontally.
  auto c = document->corners;
  if (distance(c[0], c[1]) < distance(c[1], c[2])) c = {c[1], c[2], c[3], c[0]};
  const float width = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
  const float height = std::max(distance(c[0], c[3]), distance(c[1], c[2]));
  const cv::Point2f upright[] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
  const cv::Mat warp = cv::getPerspectiveTransform(c.data(), upright);
  // Only the document is warped and made grey, not the whole frame.
  cv::Mat flat = imaging::PixelPool::matrix(), grey = imaging::PixelPool::matrix();
  cv::warpPerspective(bgra, flat, warp, cv::Size(int(width), int(height)), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::cvtColor(flat, grey, cv::COLOR_BGRA2GRAY);
  auto found = decode(grey);
  if (!found) return std::nullopt;
  std::vector<cv::Point2f> corners(found->corners.begin(), found->corners.end()), back;
  cv::perspectiveTransform(corners, back, warp.inv());
  for (int i = 0; i < 4; ++i) found->corners[i] = back[i];
  return found;
}

}  // namespace Quellora::platform::vision
