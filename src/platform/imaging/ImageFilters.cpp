#include "platform/imaging/ImageFilters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging::ImageFilters {

namespace {

// Rec. 601 luma weights in BGR order.
constexpr std::array<float, 3> lumaBGR{0.114f, 0.587f, 0.299f};

// Filter results are fresh BGRA matrices of their own: kept without a copy.
FilterImage adopt(const cv::Mat& pixels, CGRect extent) {
  return FilterImage(std::make_shared<const PixelStore>(PixelStore{pixels}), extent);
}

FilterImage like(const FilterImage& input, const cv::Mat& pixels) { return adopt(pixels, input.extent()); }

// Rows of a 4x4 BGRA matrix: out_c = direct_c * in_c + toLuma_c * luma; alpha kept.
FilterImage towardsLuma(const FilterImage& input, const std::array<float, 3>& direct,
                        const std::array<float, 3>& toLuma) {
  cv::Matx44f m = cv::Matx44f::zeros();
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) m(c, k) = toLuma[c] * lumaBGR[k];
    m(c, c) += direct[c];
  }
  m(3, 3) = 1;
  cv::Mat out;
  cv::transform(matOf(input), out, m);
  return like(input, out);
}

// A table over the colour channels (alpha untouched).
FilterImage colourLUT(const FilterImage& input, double (*curve)(double, const double*), const double* args) {
  cv::Mat table(1, 256, CV_8UC4);
  for (int x = 0; x < 256; ++x) {
    const double v = std::clamp(curve(x / 255.0, args), 0.0, 1.0);
    const auto byte = static_cast<uint8_t>(std::lround(v * 255));
    table.at<cv::Vec4b>(0, x) = {byte, byte, byte, static_cast<uint8_t>(x)};
  }
  cv::Mat out;
  cv::LUT(matOf(input), table, out);
  return like(input, out);
}

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// A rectangle in extent coordinates as a pixel rectangle inside the picture.
cv::Rect pixelRect(const FilterImage& input, CGRect area) {
  const CGRect& e = input.extent();
  const double top = e.origin.y + e.size.height;
  const int left = int(std::lround(area.origin.x - e.origin.x));
  const int row = int(std::lround(top - (area.origin.y + area.size.height)));
  const cv::Rect wanted(left, row, int(std::lround(area.size.width)), int(std::lround(area.size.height)));
  return wanted & cv::Rect(0, 0, matOf(input).cols, matOf(input).rows);
}

cv::Point2f pixelPoint(const FilterImage& input, CGPoint p) {
  const CGRect& e = input.extent();
  // Pixel centres sit at whole numbers in OpenCV's warps.
  return {float(p.x - e.origin.x - 0.5), float(e.origin.y + e.size.height - p.y - 0.5)};
}

cv::Mat areaOf(const FilterImage& input, const std::optional<CGRect>& area) {
  return area ? matOf(input)(pixelRect(input, *area)) : matOf(input);
}

}  // namespace

FilterImage mono(const FilterImage& input) { return towardsLuma(input, {0, 0, 0}, {1, 1, 1}); }

FilterImage colorControls(const FilterImage& input, double saturation, double brightness, double contrast) {
  const auto s = float(saturation);
  const FilterImage saturated = towardsLuma(input, {s, s, s}, {1 - s, 1 - s, 1 - s});
  const double args[] = {brightness, contrast};
  return colourLUT(saturated, [](double v, const double* a) { return (v + a[0] - 0.5) * a[1] + 0.5; }, args);
}

FilterImage monochrome(const FilterImage& input, FilterColor color, double intensity) {
  const auto i = float(std::clamp(intensity, 0.0, 1.0));
  const std::array<float, 3> tint{float(color.blue), float(color.green), float(color.red)};
  return towardsLuma(input, {1 - i, 1 - i, 1 - i}, {i * tint[0], i * tint[1], i * tint[2]});
}

FilterImage exposureAdjust(const FilterImage& input, double ev) {
  const double args[] = {std::exp2(ev)};
  return colourLUT(
      input, [](double v, const double* a) { return linearToSrgb(std::min(1.0, srgbToLinear(v) * a[0])); }, args);
}

FilterImage noiseReduction(const FilterImage& input, double noiseLevel, double sharpness) {
  const cv::Mat& in = matOf(input);
  cv::Mat bgr, smooth;
  cv::cvtColor(in, bgr, cv::COLOR_BGRA2BGR);
  cv::bilateralFilter(bgr, smooth, 5, 10 + std::max(0.0, noiseLevel) * 500, 3);
  std::vector<cv::Mat> channels;
  cv::split(smooth, channels);
  channels.push_back(cv::Mat());
  cv::extractChannel(in, channels.back(), 3);
  cv::Mat merged;
  cv::merge(channels, merged);
  return unsharpMask(like(input, merged), 1, std::max(0.0, sharpness) * 0.5);
}

FilterImage unsharpMask(const FilterImage& input, double radius, double intensity) {
  if (radius <= 0 || intensity == 0) return input;
  cv::Mat blurred, out;
  cv::GaussianBlur(matOf(input), blurred, cv::Size(), radius);
  cv::addWeighted(matOf(input), 1 + intensity, blurred, -intensity, 0, out);
  return like(input, out);
}

FilterImage perspectiveCorrection(const FilterImage& input, CGPoint topLeft, CGPoint topRight, CGPoint bottomRight,
                                  CGPoint bottomLeft) {
  const cv::Point2f src[] = {pixelPoint(input, topLeft), pixelPoint(input, topRight), pixelPoint(input, bottomRight),
                             pixelPoint(input, bottomLeft)};
  const auto length = [](cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const int width = std::max(1, int(std::lround(std::max(length(src[0], src[1]), length(src[3], src[2])))));
  const int height = std::max(1, int(std::lround(std::max(length(src[0], src[3]), length(src[1], src[2])))));
  const float w = float(width) - 0.5f, h = float(height) - 0.5f;
  const cv::Point2f dst[] = {{-0.5f, -0.5f}, {w, -0.5f}, {w, h}, {-0.5f, h}};
  cv::Mat out;
  cv::warpPerspective(matOf(input), out, cv::getPerspectiveTransform(src, dst), cv::Size(width, height),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return adopt(out, {{0, 0}, {double(width), double(height)}});
}

FilterImage areaAverage(const FilterImage& input, std::optional<CGRect> area) {
  const cv::Mat region = areaOf(input, area);
  const cv::Scalar mean = region.empty() ? cv::Scalar::all(0) : cv::mean(region);
  cv::Mat out(1, 1, CV_8UC4);
  for (int c = 0; c < 4; ++c) out.at<cv::Vec4b>(0, 0)[c] = cv::saturate_cast<uint8_t>(mean[c]);
  return adopt(out, {area ? area->origin : input.extent().origin, {1, 1}});
}

FilterImage areaHistogram(const FilterImage& input, std::optional<CGRect> area, int count, double scale) {
  count = std::clamp(count, 1, 256);
  const cv::Mat region = areaOf(input, area);
  cv::Mat out(1, count, CV_8UC4, cv::Scalar::all(0));
  const double total = double(region.total());
  for (int c = 0; c < 4 && total > 0; ++c) {
    cv::Mat hist;
    const int channels[] = {c};
    const int sizes[] = {count};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&region, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
    for (int bin = 0; bin < count; ++bin) {
      const double value = std::clamp(hist.at<float>(bin) / total * scale, 0.0, 1.0);
      out.at<cv::Vec4b>(0, bin)[c] = static_cast<uint8_t>(std::lround(255 * value));
    }
  }
  return adopt(out, {{0, 0}, {double(count), 1}});
}

FilterImage edges(const FilterImage& input, double intensity) {
  const cv::Mat& in = matOf(input);
  cv::Mat out(in.size(), CV_8UC4);
  // Bands of rows, so the float temporaries stay small and are reused (whole-frame
  // temporaries cost more in fresh pages than in arithmetic). Sobel on a band reads
  // the rows beyond it; only the picture's own edges are replicated.
  constexpr int kBand = 32;
  cv::Mat dx, dy, magnitude, bytes;
  for (int top = 0; top < in.rows; top += kBand) {
    const cv::Range rows(top, std::min(in.rows, top + kBand));
    const cv::Mat band = in.rowRange(rows);
    cv::Sobel(band, dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(band, dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::magnitude(dx.reshape(1), dy.reshape(1), magnitude);
    magnitude.reshape(4).convertTo(bytes, CV_8U, intensity);
    cv::Mat target = out.rowRange(rows);
    bytes.copyTo(target);
    const int alpha[] = {3, 3};
    cv::mixChannels(&band, 1, &target, 1, alpha, 1);
  }
  return like(input, out);
}

FilterImage cropped(const FilterImage& input, CGRect rect) {
  const cv::Rect pixels = pixelRect(input, rect);
  const CGRect& e = input.extent();
  const CGRect extent{{e.origin.x + pixels.x, e.origin.y + e.size.height - pixels.y - pixels.height},
                      {double(pixels.width), double(pixels.height)}};
  return adopt(matOf(input)(pixels).clone(), extent);
}

}  // namespace Quellora::platform::imaging::ImageFilters
