/*
 * Builds a session metadata detector that runs face and barcode detection on each frame's pixels,
 * returning faces first, then codes.
 */
#include "platform/camera/vision/VisionMetadataDetector.h"

#include "platform/camera/FramePixels.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::camera {

namespace {
// Analyses give boxes with the origin lower left; metadata bounds have it top left.
CGRect fromLowerLeft(const CGRect& box) {
  // Flips the y axis in unit coordinates: a box at y 0.1 with height 0.2 gets a top-left y of 0.7.
  return {{box.origin.x, 1 - box.origin.y - box.size.height}, box.size};
}
}  // namespace

CaptureSession::MetadataDetector makeVisionMetadataDetector(std::shared_ptr<vision::VisionBackend> vision) {
  return [vision = std::move(vision)](const Frame& frame) {
    std::vector<MetadataObject> objects;
    // A frame without pixels, or with an empty image, gives no objects and no analysis.
    if (!frame.pixels || matOf(frame).empty()) return objects;
    const imaging::Image picture(imaging::makeBitmap(matOf(frame)));
    for (const auto& face : vision->detectFaces(picture)) {
      if (face.confidence >= faceConfidenceFloor)
        objects.push_back({MetadataObjectType::face, fromLowerLeft(face.boundingBox), std::nullopt});
    }
    for (const auto& code : vision->detectBarcodes(picture)) {
      // Codes without a string payload are left out; every kept code is typed pdf417.
      if (code.payloadStringValue)
        objects.push_back({MetadataObjectType::pdf417, fromLowerLeft(code.boundingBox), code.payloadStringValue});
    }
    return objects;
  };
}

}  // namespace Quellora::platform::camera
