#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "capture/MetadataDetectable.h"
#include "capture/Overlay.h"

namespace Quellora {

// The base of the captured-document records: what the camera engine needs to
// know of the document it captures and hands metadata to. The flags may be read
// from a frame queue while the main queue sets them.
class Document : public MetadataDetectable {
 public:
  explicit Document(std::string documentType);

  std::string documentType() const;
  void setDocumentType(std::string documentType);
  bool barcodeProcessed() const { return barcodeProcessed_; }
  void setBarcodeProcessed(bool processed) { barcodeProcessed_ = processed; }
  bool metadataFaceDetected() const { return metadataFaceDetected_; }
  void setMetadataFaceDetected(bool detected) { metadataFaceDetected_ = detected; }

  // Base: nothing.
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override;
  // "Valid" or the hint to show. Each kind that is judged this way supplies it;
  // the base throws std::logic_error.
  virtual std::string validate();
  // The on-screen frame; each framed kind supplies it, the base throws std::logic_error.
  virtual Overlay overlay() const;
  // The decoded text of the document's barcode. Base: ignored.
  virtual void processBarcodeData(const std::string& barcodeData);

 private:
  mutable std::mutex mutex_;
  std::string documentType_;
  std::atomic<bool> barcodeProcessed_{false};
  std::atomic<bool> metadataFaceDetected_{false};
};

}  // namespace Quellora
