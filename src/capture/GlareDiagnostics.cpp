/*
 * Developer aids for tuning the quality check's glare thresholds. createGlareVisualization scales
 * a frame's stored pixels to its point size, paints a smoothed red disc at each glare position and
 * saves a JPEG in the documents folder. testGlareThresholds and tuneGlareParameters rerun
 * analyzeImageQuality over grids of luminance and area thresholds and log the pass or fail outcome
 * of each pair. None of them changes the image passed in.
 */
#include "capture/GlareDiagnostics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileLocations.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace {

// This is the same log source name the quality check uses.
constexpr const char* kSource = "ImageUtilities";
using FloatText::describe;
using platform::imaging::Image;

// Two decimals, e.g. 5 becomes "5.00" and an area of 0.01 times 100 becomes "1.00".
std::string fixed2(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value));
  return text;
}

// Reads the clock supplied through platform::Services and turns its epoch offset into fractional
// seconds for the file name.
double secondsSince1970() {
  const auto now = platform::Services::current().clock()->now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

// Fills the disc of `diameter` points centred at `centre` (pixel edges on whole
// numbers, one pixel per point) with opaque red, each pixel by the share of it the
// disc covers, from 4 x 4 samples. OpenCV's own fills come out about a pixel wider.
void fillRedDisc(cv::Mat& bgra, cv::Point2d centre, double diameter) {
  constexpr int kSamples = 4;
  const double radius = diameter / 2;
  // Bounds are clamped to the canvas, so a disc near an edge is clipped rather than read out of
  // range. Example: diameter 5 at x 10 covers columns floor(7.5) = 7 to ceil(12.5) - 1 = 12.
  const int left = std::max(0, int(std::floor(centre.x - radius)));
  const int right = std::min(bgra.cols, int(std::ceil(centre.x + radius)));
  const int top = std::max(0, int(std::floor(centre.y - radius)));
  const int bottom = std::min(bgra.rows, int(std::ceil(centre.y + radius)));
  const cv::Vec4d red(0, 0, 255, 255);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int inside = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          // Sample centres sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis.
          const double dx = x + (i + 0.5) / kSamples - centre.x, dy = y + (j + 0.5) / kSamples - centre.y;
          // A sample counts when its centre lies within the radius, the edge included.
          inside += dx * dx + dy * dy <= radius * radius;
        }
      }
      // Pixels no sample reaches keep their colour untouched.
      if (inside == 0) continue;
      const double share = double(inside) / (kSamples * kSamples);
      auto& pixel = bgra.at<cv::Vec4b>(y, x);
      // Blends every channel, alpha included, toward opaque red. Example: an opaque white pixel
      // with half its samples inside becomes (128, 128, 255, 255) in BGRA order.
      for (int c = 0; c < 4; ++c) pixel[c] = cv::saturate_cast<uint8_t>(pixel[c] * (1 - share) + red[c] * share);
    }
  }
}

}  // namespace

void createGlareVisualization(const Image& image, const std::vector<GlarePosition>& glarePositions,
                              int64_t sampleEvery) {
  // Returns with nothing written or logged when there is no bitmap.
  if (!image.bitmap()) return;
  const auto& stored = platform::imaging::matOf(*image.bitmap());
  if (stored.empty()) return;  // no pixels to draw over: as without a bitmap
  const auto points = image.size();
  // The canvas has the image's point size, at least 1 x 1, and area averaging shrinks the stored
  // pixels into it.
  const int outWidth = std::max(1, int(std::lround(points.width)));
  const int outHeight = std::max(1, int(std::lround(points.height)));
  cv::Mat canvas;
  cv::resize(stored, canvas, {outWidth, outHeight}, 0, 0, cv::INTER_AREA);
  // Discs are never under 5 points across, whatever the sampling step.
  const double diameter = double(std::max<int64_t>(sampleEvery, 5));
  for (const auto& p : glarePositions) {
    // Positions are in stored pixels; scaling by points over pixels places them on the canvas.
    // Example: x 300 on a 1200-pixel frame 400 points wide lands at 100.
    const double px = double(p.x) * points.width / stored.cols;
    const double py = double(p.y) * points.height / stored.rows;
    fillRedDisc(canvas, {px, py}, diameter);
  }
  // Encodes at quality 0.8. A failed encode ends the call without a file or a log line.
  const auto jpeg = platform::imaging::ImageCodec::encodeJPEG(Image(platform::imaging::makeBitmap(canvas)), 0.8);
  if (!jpeg) return;
  // Errors from finding the documents folder or writing the file are logged, not passed on.
  try {
    const auto file = platform::Services::current().files()->documents() /
                      ("glare_debug_" + describe(secondsSince1970()) + ".jpg");
    platform::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size()));
    logDebug("Glare visualization saved to: " + file.string(), kSource);
  } catch (const std::exception& error) {
    logError(std::string("Failed to save glare visualization: ") + error.what(), kSource);
  }
}

// Pairs each luminance with each area, luminance in the outer loop, so the 4 x 4 defaults give 16
// results. With blur threshold 5.0, a blurry picture is reported as glare as well, since
// glareDetected is just the negated acceptability.
std::vector<GlareThresholdResult> testGlareThresholds(const Image& image, const std::vector<float>& luminanceThresholds,
                                                      const std::vector<float>& areaThresholds) {
  std::vector<GlareThresholdResult> results;
  for (const float luminance : luminanceThresholds) {
    for (const float area : areaThresholds) {
      const bool rejected = !analyzeImageQuality(image, 5.0f, luminance, area).isAcceptable;
      results.push_back({luminance, area, rejected});
    }
  }
  logDebug("Glare Threshold Testing Summary:", kSource);
  for (const auto& r : results) {
    // The area is logged as a percentage, e.g. 0.03 appears as 3%.
    logDebug("  Luminance: " + describe(r.luminance) + ", Area: " + describe(r.area * 100.0f) +
                 "% -> Glare Detected: " + (r.glareDetected ? "true" : "false"),
             kSource);
  }
  return results;
}

void tuneGlareParameters(const Image& image) {
  // Five luminances by five areas make a 25-cell matrix, one log row per luminance.
  static constexpr float kLuminance[] = {0.75f, 0.8f, 0.85f, 0.9f, 0.95f};
  static constexpr float kArea[] = {0.01f, 0.02f, 0.03f, 0.05f, 0.1f};
  logInfo("--- GLARE PARAMETER TUNING MATRIX ---", kSource);
  const auto size = image.size();
  logInfo("Image dimensions: " + describe(size.width) + " x " + describe(size.height), kSource);
  std::string header = "Luminance \\ Area%";
  for (const float area : kArea) header += " | " + fixed2(area * 100.0f) + "%";
  logInfo(header, kSource);
  for (const float luminance : kLuminance) {
    std::string row = fixed2(luminance);
    for (const float area : kArea) {
      // A blur threshold of 0 cannot fail, because the mean gradient is never negative, so each
      // cell reflects the glare test alone.
      row += analyzeImageQuality(image, 0.0f, luminance, area).isAcceptable ? " | PASS" : " | FAIL";
    }
    logInfo(row, kSource);
  }
  std::vector<GlarePosition> positions;
  analyzeImageQuality(image, 0.0f, 0.75f, 0.5f, &positions);
  logInfo("--- END GLARE PARAMETER TUNING ---", kSource);
}

}  // namespace Quellora
