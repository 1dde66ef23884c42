#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/ReadDocument.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// Reads the text of one document photo: cuts the document out and
// straightens it, prepares a grey copy stretched to full contrast and recognises its lines
// on the current vision backend (Tesseract engines per thread). The photo is
// read in its stored pixel orientation. Log source "DocumentReader".
class DocumentReader {
 public:
  struct Line {
    std::string text;
    float confidence = 0;
  };

  DocumentReader(platform::imaging::Image uiImage, platform::imaging::Orientation exitOrientation);

  // Kept with the photo; the reading does not use it.
  platform::imaging::Orientation exitOrientation() const { return exitOrientation_; }

  // None when no document can be cut out; otherwise the straightened colour
  // document, its lines in recognition order and their mean confidence
  // (absent when no line was read).
  std::optional<ReadDocument> ocrDocument() const;
  // The lines of `documentImage` with language correction off. Logged: a picture
  // without pixels, the recogniser's request error ("Error during OCR request: "),
  // anything else it throws ("Error performing OCR request: ").
  std::vector<std::string> extractText(const platform::imaging::FilterImage& documentImage) const;

  // Grey (saturation 0), then brightness and contrast from the page's own
  // levels: its darkest 0.3 % (the ink) black, its median (the paper) white.
  // Fixed settings (brightness 0.2, contrast 2, +0.5 EV) washed light and thin
  // print out to white. A page of nearly one level stays grey.
  static platform::imaging::FilterImage prepareImageForOCR(const platform::imaging::FilterImage& inputImage);

 private:
  // With language correction on; errors give no lines and no log line.
  std::vector<Line> extractTextWithConfidence(const platform::imaging::FilterImage& documentImage) const;

  platform::imaging::Image uiImage_;
  platform::imaging::Orientation exitOrientation_;
};

}  // namespace Quellora
