#define ZX_USE_UTF8
#include "platform/vision/BarcodeFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ZXing/ReadBarcode.h>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelPool.h"

namespace Quellora::platform::vision {

namespace {

constexpr float kMargin = 0.12f;        // share of the document's size added on every side
constexpr int kWholePictureSide = 1280;  // longest side of the whole-picture fallback

std::optional<FoundBarcode> decode(const cv::Mat& grey) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::PDF417);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setBinarizer(ZXing::Binarizer::LocalAverage);
  hints.setMaxNumberOfSymbols(1);
  // Without an ECI the symbol's bytes are Latin-1, as PDF417 defines.
  hints.setCharacterSet("ISO-8859-1");
  const ZXing::ImageView view(grey.data, grey.cols, grey.rows, ZXing::ImageFormat::Lum, int(grey.step));
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  const auto& p = result.position();
  const auto point = [](const ZXing::PointI& q) { return cv::Point2f(float(q.x), float(q.y)); };
  return FoundBarcode{result.text(),
                      {point(p.topLeft()), point(p.topRight()), point(p.bottomRight()), point(p.bottomLeft())}};
}

float distance(cv::Point2f a, cv::Point2f b) { return float(std::hypot(a.x - b.x, a.y - b.y)); }

// The corners pushed out from their centre by `margin` of the quad's size.
std::array<cv::Point2f, 4> widened(const std::array<cv::Point2f, 4>& corners, float margin) {
  const cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  std::array<cv::Point2f, 4> out;
  for (int i = 0; i < 4; ++i) out[i] = centre + (corners[i] - centre) * (1 + 2 * margin);
  return out;
}

// The quad warped upright (long side horizontal), decoded, and the symbol's
// corners mapped back to the picture.
std::optional<FoundBarcode> decodeWarped(const cv::Mat& bgra, std::array<cv::Point2f, 4> c) {
  // Start the warp at a corner of a long side so that side runs horizontally.
  if (distance(c[0], c[1]) < distance(c[1], c[2])) c = {c[1], c[2], c[3], c[0]};
  const float width = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
  const float height = std::max(distance(c[0], c[3]), distance(c[1], c[2]));
  if (width < 1 || height < 1) return std::nullopt;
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

// The whole picture, made smaller when large.
std::optional<FoundBarcode> decodeWhole(const cv::Mat& bgra) {
  cv::Mat grey = imaging::PixelPool::matrix();
  cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
  const double scale = std::min(1.0, double(kWholePictureSide) / std::max(grey.cols, grey.rows));
  if (scale < 1) {
    cv::Mat small = imaging::PixelPool::matrix();
    cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    grey = small;
  }
  auto found = decode(grey);
  if (found) {
    for (auto& corner : found->corners) corner *= float(1 / scale);
  }
  return found;
}

}  // namespace

std::optional<FoundBarcode> BarcodeFinder::find(const cv::Mat& bgra, const std::optional<FoundDocument>& document) {
  if (document) {
    if (auto found = decodeWarped(bgra, document->corners)) return found;
    if (auto found = decodeWarped(bgra, widened(document->corners, kMargin))) return found;
  }
  return decodeWhole(bgra);
}

}  // namespace Quellora::platform::vision
