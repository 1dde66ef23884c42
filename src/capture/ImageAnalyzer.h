#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "capture/DetectedObject.h"
#include "capture/DetectionType.h"
#include "platform/imaging/Image.h"

namespace Quellora {

namespace platform::vision {
class VisionBackend;
}

class ImageAnalyzerProtocol {
 public:
  virtual ~ImageAnalyzerProtocol() = default;
  virtual std::vector<DetectedObject> analyze(const platform::imaging::Image& capturedImage,
                                              platform::imaging::Orientation exitOrientation,
                                              const std::optional<std::vector<DetectionType>>& detectTypes) = 0;
};

// Faces, documents and PDF417 codes in one still picture, looked for on its
// grey copy and kept above a confidence floor per kind ("Face", "Document",
// "Barcode"). One analysis at a time: owners analyse on one queue.
class ImageAnalyzer : public ImageAnalyzerProtocol {
 public:
  // On the analyses of platform::Services (vision::currentVision()).
  ImageAnalyzer();
  explicit ImageAnalyzer(std::shared_ptr<platform::vision::VisionBackend> vision);

  // Strict floors: a detection at the floor is dropped.
  float faceResultConfidence = 0.5f;
  float documentResultConfidence = 0.1f;
  float barcodeResultConfidence = 0.3f;

  // Absent `detectTypes`: all three kinds. A picture that cannot be prepared
  // gives an empty list.
  std::vector<DetectedObject> analyze(const platform::imaging::Image& capturedImage,
                                      platform::imaging::Orientation exitOrientation,
                                      const std::optional<std::vector<DetectionType>>& detectTypes) override;
  // The picture's grey copy, absent when it has no pixels or both grey filters fail.
  std::optional<platform::imaging::FilterImage> prepareImageForProcessing(const platform::imaging::Image& uiImage);

  const std::vector<DetectedObject>& detectedObjects() const { return detectedObjects_; }
  // The detections of the last analysis whose requests ran.
  const std::vector<DetectedObject>& lastAnalyzedObjects() const { return lastAnalyzedObjects_; }

 private:
  void runFaces(const platform::imaging::Image& grey);
  void runDocuments(const platform::imaging::Image& grey);
  void runBarcodes(const platform::imaging::Image& grey);

  std::shared_ptr<platform::vision::VisionBackend> vision_;
  std::vector<DetectedObject> detectedObjects_;
  std::vector<DetectedObject> lastAnalyzedObjects_;
};

}  // namespace Quellora
