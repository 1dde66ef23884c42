/*
 * Judges a frame's sharpness and glare from a sparse grid. sampleGrid copies, at every step-th
 * pixel from (1, 1), the pixel and its right and lower neighbours into a small premultiplied RGBA
 * matrix. analyzeImageQuality compares the mean gradient of those points with a blur threshold,
 * then the share of points brighter than the glare luminance with an area threshold. It returns a
 * hint for the user at the first failure. detectBlur uses the same grid with a fixed threshold of
 * 5 and a different divisor.
 */
#include "capture/ImageQualityCheck.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

#include <opencv2/imgproc.hpp>

#include "capture/UIDevice.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "sdk/DeviceModel.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "ImageUtilities";
using platform::imaging::Bitmap;
using platform::imaging::Image;
using FloatText::describe;

// Where a measurement stopped before the grid.
enum class CopyFailure { none, tooSmall, noMemory, noContext };

// The pixels the measuring grid reads, as premultiplied RGBA: the kit's
// drawing of a frame into an RGBA bitmap context (transparent reads black),
// taken at the grid points only. Points run along rows from the top; each
// holds the pixel, its right and its lower neighbour.
struct GridPixels {
  // These are the whole frame's dimensions, not the grid's.
  int64_t width = 0;
  int64_t height = 0;
  int64_t step = 1;
  std::vector<GlarePosition> points;
  cv::Mat rgba;  // a row of three pixels per point

  const uint8_t* pixel(size_t point, int neighbour) const { return rgba.ptr<uint8_t>(int(point)) + 4 * neighbour; }
};

CopyFailure sampleGrid(const Bitmap& bitmap, GridPixels& grid) {
  // Recorded before any check, so the too-small log can quote the size.
  grid.width = bitmap.width();
  grid.height = bitmap.height();
  if (grid.width < 100 || grid.height < 100) return CopyFailure::tooSmall;
  // Frames beyond the decoder's pixel cap are refused.
  if (grid.width > platform::imaging::ImageCodec::maxPixels / grid.height) return CopyFailure::noMemory;
  grid.step = qualityGridStep(grid.width);
  const cv::Mat& pixels = platform::imaging::matOf(bitmap);
  try {
    // Starts at 1 and stops before the last column and row, so every point has a right and a lower
    // neighbour. Example: width 1000 gives step 20 and x = 1, 21, …, 981, which is 50 columns.
    for (int64_t y = 1; y < grid.height - 1; y += grid.step) {
      for (int64_t x = 1; x < grid.width - 1; x += grid.step) grid.points.push_back({x, y});
    }
    cv::Mat bgra(int(grid.points.size()), 3, CV_8UC4);
    for (size_t i = 0; i < grid.points.size(); ++i) {
      const int x = int(grid.points[i].x), y = int(grid.points[i].y);
      auto* row = bgra.ptr<cv::Vec4b>(int(i));
      // Stored pixels are read as four 8-bit channels in BGRA order.
      row[0] = pixels.at<cv::Vec4b>(y, x);
      row[1] = pixels.at<cv::Vec4b>(y, x + 1);
      row[2] = pixels.at<cv::Vec4b>(y + 1, x);
    }
    if (bgra.empty()) return CopyFailure::none;
    // Reordered to RGBA, then scaled by alpha, so a transparent pixel reads as black.
    cv::cvtColor(bgra, grid.rgba, cv::COLOR_BGRA2RGBA);
    cv::cvtColor(grid.rgba, grid.rgba, cv::COLOR_RGBA2mRGBA);
  } catch (const std::bad_alloc&) {
    return CopyFailure::noMemory;
  } catch (const cv::Exception&) {
    return CopyFailure::noContext;
  }
  return CopyFailure::none;
}

// Uses Rec. 601 weights on 0…255 channels, so white gives 255.
float luma255(const uint8_t* p) { return 0.299f * float(p[0]) + 0.587f * float(p[1]) + 0.114f * float(p[2]); }

// Gradient at a grid point: to the pixel on the right and the one below.
float gradientAt(const GridPixels& grid, size_t point) {
  const float here = luma255(grid.pixel(point, 0));
  const float dx = here - luma255(grid.pixel(point, 1));
  const float dy = here - luma255(grid.pixel(point, 2));
  return std::sqrt(dx * dx + dy * dy);
}

std::string sizeText(const GridPixels& grid) { return std::to_string(grid.width) + "x" + std::to_string(grid.height); }

}  // namespace

// Aims at about 50 points across. Example: width 1000 gives 20 and width 150 gives 3; the minimum
// of 1 is for widths under 50.
int64_t qualityGridStep(int64_t width) { return std::max<int64_t>(1, width / 50); }

ImageCheckResult analyzeImageQuality(const Image& image, std::optional<float> blurThreshold,
                                     float glareLuminanceThreshold, float glareAreaPercentageThreshold,
                                     std::vector<GlarePosition>* glarePositions) {
  // Without a given threshold, older devices get 2.5 and others 3.2.
  const float threshold = blurThreshold.value_or(UIDevice::isOlderDevice() ? 2.5f : 3.2f);
  logDebug("Using blur threshold: " + describe(threshold) + " for device: " + DeviceModel::modelName(), kSource);
  const auto size = image.size();
  // The negated test also rejects NaN sizes.
  if (!(size.width > 0 && size.height > 0)) {
    logError("Error: Image has invalid dimensions for quality analysis", kSource);
    return {false, "Invalid image for analysis"};
  }
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) {
    logError("Quality analysis failed: couldn't get valid CGImage", kSource);
    return {false, "Image analysis failed"};
  }
  GridPixels grid;
  switch (sampleGrid(*bitmap, grid)) {
    case CopyFailure::tooSmall:
      logInfo("Image too small to analyze for quality: " + sizeText(grid), kSource);
      return {false, "Image too small"};
    case CopyFailure::noMemory:
      logError("Quality analysis failed: couldn't allocate memory", kSource);
      return {false, "Image analysis failed"};
    case CopyFailure::noContext:
      logWarning("Quality analysis failed: couldn't create context", kSource);
      return {false, "Image analysis failed"};
    case CopyFailure::none: break;
  }
  const int64_t w = grid.width, h = grid.height, s = grid.step;
  // Counts whole steps across the inner area, at least 1, rather than the points sampled. Example:
  // 1000 x 1000 with step 20 gives (998 / 20)² = 49 x 49 = 2401, while the grid holds 50 x 50 =
  // 2500 points.
  const int64_t divisor = std::max<int64_t>(1, ((w - 2) / s) * ((h - 2) / s));
  float gradientSum = 0;
  int64_t bright = 0;
  for (size_t point = 0; point < grid.points.size(); ++point) {
    const uint8_t* p = grid.pixel(point, 0);
    // Luminance is on 0…1, the scale of the threshold. Premultiplied values make translucent
    // pixels count darker.
    const float luminance = 0.299f * (float(p[0]) / 255) + 0.587f * (float(p[1]) / 255) + 0.114f * (float(p[2]) / 255);
    if (luminance > glareLuminanceThreshold) {
      ++bright;
      if (glarePositions) glarePositions->push_back(grid.points[point]);
    }
    gradientSum += gradientAt(grid, point);
  }
  const float mean = gradientSum / float(divisor);
  const float share = float(bright) / float(divisor);
  const std::string brightArea = describe(share * 100.0f) + "%";
  const std::string areaLimit = describe(glareAreaPercentageThreshold * 100.0f) + "%";
  // Blur is checked before glare, so a frame that is both blurry and glary gets the steadiness
  // hint.
  if (mean < threshold) {
    logDebug("Image failed quality check: Blurry (Gradient: " + describe(mean) + " < Threshold: " + describe(threshold) +
                 ")",
             kSource);
    return {false, "Please hold the phone steady"};
  }
  // The test is strictly above: a share equal to the threshold passes.
  if (share > glareAreaPercentageThreshold) {
    logDebug("Image failed quality check: Glare (Bright Area: " + brightArea + " > Threshold: " + areaLimit + ")",
             kSource);
    return {false, "Glare detected, please adjust lighting"};
  }
  logDebug("Image passed quality check: Gradient: " + describe(mean) + " >= " + describe(threshold) +
               ", Bright Area: " + brightArea + " <= " + areaLimit,
           kSource);
  return {true, "Image quality acceptable"};
}

// Every failure to measure is reported as blurry (true).
bool detectBlur(const Image& image) {
  const auto size = image.size();
  if (!(size.width > 0 && size.height > 0)) {
    logError("Error: Image has invalid dimensions", kSource);
    return true;
  }
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) {
    logError("Early return: failed to get valid CGImage", kSource);
    logDebug("Image properties - size: (" + describe(size.width) + ", " + describe(size.height) +
                 "), scale: " + describe(image.scale()) +
                 ", orientation: " + std::to_string(platform::imaging::rawValue(image.orientation())),
             kSource);
    logInfo("Image cannot be converted to JPEG data", kSource);
    return true;
  }
  GridPixels grid;
  switch (sampleGrid(*bitmap, grid)) {
    case CopyFailure::tooSmall:
      logInfo("Image too small to analyze for blur: " + sizeText(grid), kSource);
      return true;
    case CopyFailure::noMemory: logError("Early return: couldn't allocate memory", kSource); return true;
    case CopyFailure::noContext: logWarning("Early return: couldn't create context", kSource); return true;
    case CopyFailure::none: break;
  }
  // The divisor here is (w / s) x (h / s), e.g. 50 x 50 = 2500 for a 1000 x 1000 frame with step
  // 20.
  const int64_t w = grid.width, h = grid.height, s = grid.step;
  float sum = 0;
  for (size_t point = 0; point < grid.points.size(); ++point) sum += gradientAt(grid, point);
  // A wide, low picture can leave no whole grid row (divisor 0): unmeasurable, so blurry.
  const float average = sum / float((w / s) * (h / s));
  logDebug("Average image gradient: " + describe(average), kSource);
  // A zero divisor makes the average infinite or NaN, which the finiteness test counts as blurry.
  // The threshold of 5 is fixed, unlike analyzeImageQuality's.
  const bool blurry = !std::isfinite(average) || average < 5.0f;
  logDebug(std::string("Image is ") + (blurry ? "blurry" : "sharp") + " with gradient " + describe(average), kSource);
  return blurry;
}

}  // namespace Quellora
