/*
 * Finds faces, documents and barcodes in a still picture. analyze makes a grey copy and renders it
 * to a bitmap with the caller's orientation. It then runs the chosen requests on the vision
 * backend, appending the results above each kind's confidence floor to detectedObjects_. A failing
 * request is logged and adds nothing, so the other requests still run.
 */
#include "capture/ImageAnalyzer.h"

#include <algorithm>
#include <exception>

#include "platform/imaging/ImageFilters.h"
#include "platform/vision/CurrentVision.h"
#include "quellora/LogManager.h"

namespace Quellora {

using platform::imaging::FilterImage;
using platform::imaging::Image;
namespace ImageFilters = platform::imaging::ImageFilters;

namespace {
constexpr const char* source = "ImageAnalyzer";

// Each kind is checked once, so a duplicated type in the list does not run its request twice.
bool contains(const std::vector<DetectionType>& types, DetectionType type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Runs one request; a request error is logged as `errorPrefix` and gives no results.
template <class Request>
auto perform(const char* errorPrefix, Request request) -> decltype(request()) {
  // Any std::exception is logged with the prefix and a closing full stop. The return type's
  // default value, an empty vector for these requests, stands in for the results.
  try {
    return request();
  } catch (const std::exception& e) {
    logError(std::string(errorPrefix) + e.what() + ".", source);
    return {};
  }
}

// Appends the observations above `floor`, in result order, labelled `type`.
template <class Observation>
void keepAbove(const std::vector<Observation>& results, float floor, const char* type,
               std::vector<DetectedObject>& into) {
  // The test is strictly greater: with the face floor 0.5, a face at 0.5 is dropped and one at
  // 0.51 is kept.
  for (const auto& observation : results)
    if (float(observation.confidence) > floor) into.push_back({observation, type});
}
}  // namespace

ImageAnalyzer::ImageAnalyzer() : ImageAnalyzer(platform::vision::currentVision()) {}

ImageAnalyzer::ImageAnalyzer(std::shared_ptr<platform::vision::VisionBackend> vision) : vision_(std::move(vision)) {}

// Prefers the image's own filter image and otherwise builds one from its bitmap. Mono is tried
// first; colour controls with saturation 0 are used only if mono throws.
std::optional<FilterImage> ImageAnalyzer::prepareImageForProcessing(const Image& uiImage) {
  std::optional<FilterImage> input = uiImage.filterImage();
  if (!input && uiImage.bitmap()) input = FilterImage::from(*uiImage.bitmap());
  if (!input) {
    logWarning("Failed to create CIImage from UIImage", source);
    return std::nullopt;
  }
  try {
    return ImageFilters::mono(*input);
  } catch (const std::exception&) {
    logDebug("CIPhotoEffectMono filter failed to produce output image", source);
  }
  try {
    auto grey = ImageFilters::colorControls(*input, 0.0, 0.0, 1.0);
    logDebug("Using CIColorControls for grayscale conversion.", source);
    return grey;
  } catch (const std::exception&) {
    logDebug("CIColorControls filter failed to produce grayscale output", source);
  }
  logDebug("Grayscale filter failed to produce output image", source);
  return std::nullopt;
}

std::vector<DetectedObject> ImageAnalyzer::analyze(const Image& capturedImage,
                                                   platform::imaging::Orientation exitOrientation,
                                                   const std::optional<std::vector<DetectionType>>& detectTypes) {
  const auto types = detectTypes.value_or(
      std::vector<DetectionType>{DetectionType::face, DetectionType::document, DetectionType::barcode});
  auto grey = prepareImageForProcessing(capturedImage);
  if (!grey) {
    logWarning("Failed to prepare image for processing.", source);
    return {};
  }
  // Cleared only once a grey copy exists. A picture that cannot be prepared returns empty but
  // leaves the previous detections in detectedObjects_.
  detectedObjects_.clear();
  if (types.empty()) {
    logDebug("No detection types specified.", source);
    // An explicit empty list returns the cleared list and leaves lastAnalyzedObjects_ as it was.
    return detectedObjects_;
  }
  // The analyses read bitmaps.
  const Image picture(grey->render(), 1, exitOrientation);
  // Requests always run in the order faces, documents, barcodes, whatever order `types` lists them
  // in.
  if (contains(types, DetectionType::face)) runFaces(picture);
  if (contains(types, DetectionType::document)) runDocuments(picture);
  if (contains(types, DetectionType::barcode)) runBarcodes(picture);
  lastAnalyzedObjects_ = detectedObjects_;
  return detectedObjects_;
}

void ImageAnalyzer::runFaces(const Image& grey) {
  const auto results = perform("FaceDetection error: ", [&] { return vision_->detectFaces(grey); });
  keepAbove(results, faceResultConfidence, "Face", detectedObjects_);
}

void ImageAnalyzer::runDocuments(const Image& grey) {
  const auto results = perform("Document Detection error: ", [&] { return vision_->detectDocuments(grey); });
  keepAbove(results, documentResultConfidence, "Document", detectedObjects_);
}

void ImageAnalyzer::runBarcodes(const Image& grey) {
  // The backend's barcode request reads PDF417 symbols only.
  const auto results = perform("BarcodeDetection error: ", [&] { return vision_->detectBarcodes(grey); });
  keepAbove(results, barcodeResultConfidence, "Barcode", detectedObjects_);
}

}  // namespace Quellora
