#pragma once

#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

// The real analyses: OpenCV (faces, documents), zxing-cpp (PDF417) and
// Tesseract (text). Empty, one-pixel and filter-only pictures give empty
// results, and so does every picture inside a cancelled task (the process
// exiting cancels its tasks). Each text read runs on the calling thread alone.
class OpenCVVisionBackend : public VisionBackend {
 public:
  std::vector<FaceObservation> detectFaces(const imaging::Image& picture) override;
  std::vector<RectangleObservation> detectDocuments(const imaging::Image& picture) override;
  std::vector<BarcodeObservation> detectBarcodes(const imaging::Image& picture) override;
  std::vector<TextObservation> recognizeText(const imaging::Image& picture,
                                             const TextRecognitionOptions& options = {}) override;
};

}  // namespace Quellora::platform::vision
