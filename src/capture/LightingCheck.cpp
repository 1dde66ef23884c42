/*
 * Checks whether a camera frame is lit well enough by averaging its rendered bitmap down to one
 * colour and comparing that colour's luma with fixed dark and bright bounds. A frame that cannot
 * be rendered is logged with its size, scale, orientation and whether it encodes as JPEG, and then
 * passes, so this check does not block capture.
 */
#include "capture/LightingCheck.h"

#include <string>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "ImageUtilities";
using platform::imaging::Image;

// Diagnostics only: the JPEG encode at quality 0.8 is a probe, and only the byte count of its
// result is logged.
void logUnmeasurable(const Image& image) {
  const auto size = image.size();
  logWarning("Lighting check failed: couldn't get valid CGImage", kSource);
  logDebug("Image properties - size: (" + FloatText::describe(size.width) + ", " + FloatText::describe(size.height) +
               "), scale: " + FloatText::describe(image.scale()) +
               ", orientation: " + std::to_string(platform::imaging::rawValue(image.orientation())),
           kSource);
  if (const auto jpeg = platform::imaging::ImageCodec::encodeJPEG(image, 0.8)) {
    logDebug("Image can be converted to JPEG data of size " + std::to_string(jpeg->size()) + " bytes", kSource);
  } else {
    logWarning("Image cannot be converted to JPEG data", kSource);
  }
}

}  // namespace

ImageCheckResult checkLighting(const Image& image) {
  // A picture without pixels has nothing to average (the platform makes no empty bitmap).
  const auto bitmap = image.renderedBitmap();
  if (!bitmap || bitmap->width() < 1 || bitmap->height() < 1) {
    logUnmeasurable(image);
    return {true, "Lighting acceptable"};
  }
  namespace Filters = platform::imaging::ImageFilters;
  const auto average = Filters::areaAverage(platform::imaging::FilterImage::from(*bitmap));
  // The area average is a single-pixel image whose channels are stored in BGRA order, so index 2
  // is red and index 0 is blue.
  const cv::Vec4b bgra = platform::imaging::matOf(average).at<cv::Vec4b>(0, 0);
  const float r = float(bgra[2]) / 255, g = float(bgra[1]) / 255, b = float(bgra[0]) / 255;
  // Example: r=0.5, g=0.4, b=0.2 gives 0.1495 + 0.2348 + 0.0228 = 0.4071, which falls between both
  // bounds and is acceptable.
  const float luminance = 0.299f * r + 0.587f * g + 0.114f * b;
  logDebug("Image luminance: " + FloatText::describe(luminance), kSource);
  // Both bounds are strict, so a luma of exactly 0.1 or exactly 0.85 passes.
  if (luminance < 0.1f) return {false, "Image too dark"};
  if (luminance > 0.85f) return {false, "Image too bright"};
  return {true, "Lighting acceptable"};
}

}  // namespace Quellora
