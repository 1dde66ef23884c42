#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

// Answers every request with the observations it was given (any confidence),
// or with a request error, for tests of floors and thresholds.
class ScriptedVisionBackend : public VisionBackend {
 public:
  enum class Request { faces, documents, barcodes, text };

  void setFaces(std::vector<FaceObservation> faces);
  void setDocuments(std::vector<RectangleObservation> documents);
  void setBarcodes(std::vector<BarcodeObservation> barcodes);
  void setText(std::vector<TextObservation> lines);
  // Every later request of this kind fails with `message`; nullopt clears it.
  void setError(Request request, std::optional<std::string> message);
  int requestCount(Request request) const;

  std::vector<FaceObservation> detectFaces(const imaging::Image& picture) override;
  std::vector<RectangleObservation> detectDocuments(const imaging::Image& picture) override;
  std::vector<BarcodeObservation> detectBarcodes(const imaging::Image& picture) override;
  std::vector<TextObservation> recognizeText(const imaging::Image& picture,
                                             const TextRecognitionOptions& options = {}) override;

 private:
  template <class T>
  std::vector<T> answer(Request request, const std::vector<T>& observations);

  mutable std::mutex mutex_;
  std::vector<FaceObservation> faces_;
  std::vector<RectangleObservation> documents_;
  std::vector<BarcodeObservation> barcodes_;
  std::vector<TextObservation> text_;
  std::optional<std::string> errors_[4];
  int counts_[4] = {};
};

}  // namespace Quellora::platform::vision
