#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"
#include "platform/vision/Observations.h"

namespace Quellora::platform::vision {

// A request that could not run (the platform's request error). Pictures that
// show nothing are not errors: they give empty results.
class VisionRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TextRecognitionOptions {
  bool usesLanguageCorrection = true;
  // MRZ lines read cell by cell, fillers by their glyph (MrzGlyphMatcher);
  // other lines are left as read.
  bool mrzGlyphMatcher = true;
  // The lines of a machine-readable zone read again as a band of their own
  // (MrzBand); the rest of the page as the engine lays it out.
  bool mrzBand = true;
};

// The picture analyses the kit asks for. Safe to call from several threads.
class VisionBackend {
 public:
  virtual ~VisionBackend() = default;
  virtual std::vector<FaceObservation> detectFaces(const imaging::Image& picture) = 0;
  virtual std::vector<RectangleObservation> detectDocuments(const imaging::Image& picture) = 0;
  // PDF417 symbols.
  virtual std::vector<BarcodeObservation> detectBarcodes(const imaging::Image& picture) = 0;
  virtual std::vector<TextObservation> recognizeText(const imaging::Image& picture,
                                                     const TextRecognitionOptions& options = {}) = 0;
};

}  // namespace Quellora::platform::vision
