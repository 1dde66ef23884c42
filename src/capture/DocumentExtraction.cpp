/*
 * Turns a photo into a flattened image of the document in it. The photo becomes a filter image,
 * the vision backend finds document rectangles, and the first one is cropped and
 * perspective-corrected. The result can then be JPEG-encoded to Base64. Every failure along the
 * way yields an empty optional, and detection errors and missing images are logged. The
 * one-argument entry point uses the current vision backend, while the two-argument form takes any
 * backend.
 */
#include "capture/DocumentExtraction.h"

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/vision/CurrentVision.h"
#include "quellora/LogManager.h"
#include "sdk/Base64.h"
#include "sdk/Utilities.h"

namespace Quellora {

namespace {

constexpr const char* kSource = "ImageUtilities";
using platform::CGPoint;
using platform::CGRect;
using platform::imaging::FilterImage;
using platform::imaging::Image;

// The photo's filter form, else its bitmap as one.
std::optional<FilterImage> filterInput(const Image& photo) {
  // The filter form is preferred over the bitmap. A photo with neither form gives nullopt and a
  // warning.
  if (photo.filterImage()) return photo.filterImage();
  if (photo.bitmap()) return FilterImage::from(*photo.bitmap());
  logWarning("Failed to create CIImage from UIImage", kSource);
  return std::nullopt;
}

// A point given as a fraction of the extent, in the extent's coordinates.
CGPoint inExtent(CGPoint p, const CGRect& extent) {
  // Example: an extent with origin (10, 20) and size 100×200 maps the point (0.5, 0.25) to (60,
  // 70).
  return {extent.origin.x + p.x * extent.size.width, extent.origin.y + p.y * extent.size.height};
}

// Edges may touch: equal bounds still count as contained.
bool contains(const CGRect& outer, const CGRect& inner) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
         inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

}  // namespace

std::optional<FilterImage> extractDocument(const Image& inputImage) { return extractDocument(inputImage, *platform::vision::currentVision()); }

std::optional<FilterImage> extractDocument(const Image& inputImage, platform::vision::VisionBackend& vision) {
  const auto input = filterInput(inputImage);
  if (!input) return std::nullopt;
  std::vector<platform::vision::RectangleObservation> documents;
  try {
    // Detection runs on a rendered copy of the filter image. Any std::exception is logged and ends
    // the extraction.
    documents = vision.detectDocuments(Image(input->render()));
  } catch (const std::exception& error) {
    logError(std::string("Error performing document detection request: ") + error.what(), kSource);
    return std::nullopt;
  }
  std::optional<FilterImage> corrected;
  // Only the first detected rectangle is used. No rectangle, or one falling outside the image,
  // leads to the warning below.
  if (!documents.empty()) corrected = perspectiveCorrectedImage(*input, documents.front());
  if (!corrected) {
    logWarning("Unable to get document image.", kSource);
    return std::nullopt;
  }
  return correctForTextOrientation(*corrected);
}

std::optional<FilterImage> perspectiveCorrectedImage(const FilterImage& image,
                                                     const platform::vision::RectangleObservation& rectangleObservation) {
  const CGRect& extent = image.extent();
  const CGRect& box = rectangleObservation.boundingBox;
  const CGPoint origin = inExtent(box.origin, extent);
  // The box is scaled by the extent size and offset by the extent origin. A box at (0.1, 0.1) of
  // size 0.5×0.5 in a 1000×800 extent at zero becomes origin (100, 80), size 500×400.
  const CGRect scaledBox{origin, {box.size.width * extent.size.width, box.size.height * extent.size.height}};
  if (!contains(extent, scaledBox)) {
    logDebug("invalid detected rectangle", kSource);
    return std::nullopt;
  }
  namespace Filters = platform::imaging::ImageFilters;
  // The image is cropped to the box first. The four corners are mapped into the same extent
  // coordinates and passed in top-left, top-right, bottom-right, bottom-left order.
  return Filters::perspectiveCorrection(
      Filters::cropped(image, scaledBox), inExtent(rectangleObservation.topLeft, extent),
      inExtent(rectangleObservation.topRight, extent), inExtent(rectangleObservation.bottomRight, extent),
      inExtent(rectangleObservation.bottomLeft, extent));
}

std::optional<FilterImage> correctForTextOrientation(const FilterImage& image) { return image; }

std::optional<std::string> extractDocumentToJPEGBase64String(const Image& inputImage) {
  const auto document = extractDocument(inputImage);
  if (!document) return std::nullopt;
  // Quality 1.0 is the highest JPEG quality. A failed encode gives nullopt rather than an empty
  // string.
  const auto jpeg = platform::imaging::ImageCodec::encodeJPEG(Image(*document), 1.0);
  if (!jpeg) return std::nullopt;
  return Base64::encode(*jpeg);
}

Image base64StringToImage(const std::string& base64String) { return Utilities::base64StringToImage(base64String); }

}  // namespace Quellora
