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

// The picture's stored pixels as premultiplied RGBA, rows from the top: the
// kit's drawing of a frame into an RGBA bitmap context (transparent reads black).
struct RGBACopy {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> bytes;

  const uint8_t* pixel(int64_t x, int64_t y) const { return bytes.data() + y * 4 * width + 4 * x; }
};

CopyFailure copyPixels(const Bitmap& bitmap, RGBACopy& copy) {
  copy.width = bitmap.width();
  copy.height = bitmap.height();
  if (copy.width < 100 || copy.height < 100) return CopyFailure::tooSmall;
  // 4WH must fit; frames beyond the decoder's pixel cap are refused too.
  if (copy.width > platform::imaging::ImageCodec::maxPixels / copy.height) return CopyFailure::noMemory;
  try {
    copy.bytes.resize(size_t(copy.height * 4 * copy.width));
  } catch (const std::bad_alloc&) {
    return CopyFailure::noMemory;
  }
  try {
    cv::Mat rgba(int(copy.height), int(copy.width), CV_8UC4, copy.bytes.data());
    cv::cvtColor(platform::imaging::matOf(bitmap), rgba, cv::COLOR_BGRA2RGBA);
    cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
  } catch (const cv::Exception&) {
    return CopyFailure::noContext;
  }
  return CopyFailure::none;
}

float luma255(const uint8_t* p) { return 0.299f * float(p[0]) + 0.587f * float(p[1]) + 0.114f * float(p[2]); }

// Gradient at a grid point: to the pixel on the right and the one below.
float gradientAt(const RGBACopy& copy, int64_t x, int64_t y) {
  const float here = luma255(copy.pixel(x, y));
  const float dx = here - luma255(copy.pixel(x + 1, y));
  const float dy = here - luma255(copy.pixel(x, y + 1));
  return std::sqrt(dx * dx + dy * dy);
}

std::string sizeText(const RGBACopy& copy) { return std::to_string(copy.width) + "x" + std::to_string(copy.height); }

}  // namespace

int64_t qualityGridStep(int64_t width) { return std::max<int64_t>(1, width / 50); }

ImageCheckResult analyzeImageQuality(const Image& image, std::optional<float> blurThreshold,
                                     float glareLuminanceThreshold, float glareAreaPercentageThreshold,
                                     std::vector<GlarePosition>* glarePositions) {
  const float threshold = blurThreshold.value_or(UIDevice::isOlderDevice() ? 2.5f : 3.2f);
  logDebug("Using blur threshold: " + describe(threshold) + " for device: " + DeviceModel::modelName(), kSource);
  const auto size = image.size();
  if (!(size.width > 0 && size.height > 0)) {
    logError("Error: Image has invalid dimensions for quality analysis", kSource);
    return {false, "Invalid image for analysis"};
  }
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) {
    logError("Quality analysis failed: couldn't get valid CGImage", kSource);
    return {false, "Image analysis failed"};
  }
  RGBACopy copy;
  switch (copyPixels(*bitmap, copy)) {
    case CopyFailure::tooSmall:
      logInfo("Image too small to analyze for quality: " + sizeText(copy), kSource);
      return {false, "Image too small"};
    case CopyFailure::noMemory:
      logError("Quality analysis failed: couldn't allocate memory", kSource);
      return {false, "Image analysis failed"};
    case CopyFailure::noContext:
      logWarning("Quality analysis failed: couldn't create context", kSource);
      return {false, "Image analysis failed"};
    case CopyFailure::none: break;
  }
  const int64_t w = copy.width, h = copy.height;
  const int64_t s = qualityGridStep(w);
  const int64_t divisor = std::max<int64_t>(1, ((w - 2) / s) * ((h - 2) / s));
  float gradientSum = 0;
  int64_t bright = 0;
  for (int64_t y = 1; y < h - 1; y += s) {
    for (int64_t x = 1; x < w - 1; x += s) {
      const uint8_t* p = copy.pixel(x, y);
      const float luminance = 0.299f * (float(p[0]) / 255) + 0.587f * (float(p[1]) / 255) + 0.114f * (float(p[2]) / 255);
      if (luminance > glareLuminanceThreshold) {
        ++bright;
        if (glarePositions) glarePositions->push_back({x, y});
      }
      gradientSum += gradientAt(copy, x, y);
    }
  }
  const float mean = gradientSum / float(divisor);
  const float share = float(bright) / float(divisor);
  const std::string brightArea = describe(share * 100.0f) + "%";
  const std::string areaLimit = describe(glareAreaPercentageThreshold * 100.0f) + "%";
  if (mean < threshold) {
    logDebug("Image failed quality check: Blurry (Gradient: " + describe(mean) + " < Threshold: " + describe(threshold) +
                 ")",
             kSource);
    return {false, "Please hold the phone steady"};
  }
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
                 "), scale: " + describe(image.scale()) + ", orientation: " + std::to_string(int(image.orientation())),
             kSource);
    logInfo("Image cannot be converted to JPEG data", kSource);
    return true;
  }
  RGBACopy copy;
  switch (copyPixels(*bitmap, copy)) {
    case CopyFailure::tooSmall:
      logInfo("Image too small to analyze for blur: " + sizeText(copy), kSource);
      return true;
    case CopyFailure::noMemory: logError("Early return: couldn't allocate memory", kSource); return true;
    case CopyFailure::noContext: logWarning("Early return: couldn't create context", kSource); return true;
    case CopyFailure::none: break;
  }
  const int64_t w = copy.width, h = copy.height;
  const int64_t s = qualityGridStep(w);
  float sum = 0;
  for (int64_t y = 1; y < h - 1; y += s) {
    for (int64_t x = 1; x < w - 1; x += s) sum += gradientAt(copy, x, y);
  }
  // A wide, low picture can leave no whole grid row (divisor 0): unmeasurable, so blurry.
  const float average = sum / float((w / s) * (h / s));
  logDebug("Average image gradient: " + describe(average), kSource);
  const bool blurry = !std::isfinite(average) || average < 5.0f;
  logDebug(std::string("Image is ") + (blurry ? "blurry" : "sharp") + " with gradient " + describe(average), kSource);
  return blurry;
}

}  // namespace Quellora
