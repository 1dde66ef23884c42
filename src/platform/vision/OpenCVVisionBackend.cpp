#include "platform/vision/OpenCVVisionBackend.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include "platform/Task.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/BarcodeFinder.h"
#include "platform/vision/DocumentFinder.h"
#include "platform/vision/FaceFinder.h"
#include "platform/vision/MrzBand.h"
#include "platform/vision/MrzGlyphMatcher.h"
#include "platform/vision/Shrink.h"
#include "platform/vision/TextReader.h"

namespace Quellora::platform::vision {

namespace {

using imaging::Orientation;

constexpr int kMinSide = 16;  // smaller pictures show nothing we could find
// Text is read from at least this width: a document cut from a 720p frame
// holds print too small for the engine.
constexpr int kMinTextWidth = 1250;
// Barcodes are looked for in at most a 1080p frame's pixels: a larger picture
// is made smaller first, which bounds what its searches and warps can cost.
constexpr double kMaxBarcodePixels = 1920 * 1080;

// The stored pixels when there are enough of them to analyse, for a caller whose task
// goes on (the process exiting cancels its tasks).
const cv::Mat* pixelsOf(const imaging::Image& picture) {
  if (Task::currentIsCancelled()) return nullptr;
  if (!picture.bitmap()) return nullptr;  // a filter-only picture has no pixels of its own
  const cv::Mat& mat = imaging::matOf(*picture.bitmap());
  return mat.cols >= kMinSide && mat.rows >= kMinSide ? &mat : nullptr;
}

// Stored picture pixels -> displayed fractions, origin lower left.
struct Mapping {
  cv::Size size;
  Orientation orientation;

  CGPoint point(cv::Point2f p) const {
    const CGPoint turned = imaging::orientedPoint({p.x / size.width, p.y / size.height}, orientation);
    return {turned.x, 1 - turned.y};
  }
  CGRect box(cv::Rect2f r) const {
    return imaging::orientedLowerLeftBox(
        {{r.x / size.width, r.y / size.height}, {r.width / size.width, r.height / size.height}}, orientation);
  }
  CGRect boxAround(const std::array<cv::Point2f, 4>& corners) const {
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const auto& p : corners) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    return box({left, top, right - left, bottom - top});
  }
};

Mapping mappingOf(const cv::Mat& pixels, const imaging::Image& picture) {
  return {pixels.size(), picture.orientation()};
}

// Displayed corner order: the corners as seen after turning the picture.
template <class Observation>
void setCorners(Observation& o, const Mapping& m, const std::array<cv::Point2f, 4>& corners) {
  o.topLeft = m.point(corners[0]);
  o.topRight = m.point(corners[1]);
  o.bottomRight = m.point(corners[2]);
  o.bottomLeft = m.point(corners[3]);
}

}  // namespace

std::vector<FaceObservation> OpenCVVisionBackend::detectFaces(const imaging::Image& picture) {
  const cv::Mat* pixels = pixelsOf(picture);
  if (!pixels) return {};
  const Mapping m = mappingOf(*pixels, picture);
  std::vector<FaceObservation> out;
  for (const auto& face : FaceFinder::find(*pixels)) out.push_back({m.box(face.box), face.confidence});
  return out;
}

std::vector<RectangleObservation> OpenCVVisionBackend::detectDocuments(const imaging::Image& picture) {
  const cv::Mat* pixels = pixelsOf(picture);
  if (!pixels) return {};
  const auto document = DocumentFinder::find(*pixels);
  if (!document) return {};
  const Mapping m = mappingOf(*pixels, picture);
  RectangleObservation o{m.boxAround(document->corners), document->confidence, {}, {}, {}, {}};
  setCorners(o, m, document->corners);
  return {o};
}

std::vector<BarcodeObservation> OpenCVVisionBackend::detectBarcodes(const imaging::Image& picture) {
  const cv::Mat* pixels = pixelsOf(picture);
  if (!pixels) return {};
  const cv::Mat bounded = shrink(*pixels, std::sqrt(kMaxBarcodePixels / double(pixels->total())));
  const auto found = BarcodeFinder::find(bounded, DocumentFinder::find(bounded));
  if (!found) return {};
  const Mapping m = mappingOf(bounded, picture);
  // zxing has no confidence: a decoded symbol is certain.
  BarcodeObservation o{m.boxAround(found->corners), 1.0, found->payload, {}, {}, {}, {}};
  setCorners(o, m, found->corners);
  return {o};
}

std::vector<TextObservation> OpenCVVisionBackend::recognizeText(const imaging::Image& picture,
                                                                const TextRecognitionOptions& options) {
  const cv::Mat* pixels = pixelsOf(picture);
  if (!pixels) return {};
  const Mapping m = mappingOf(*pixels, picture);
  std::vector<TextObservation> out;
  const TextReadOptions read{options.usesLanguageCorrection, options.mrzGlyphMatcher, TextLayout::automatic,
                             kMinTextWidth};
  std::vector<ReadLine> lines = TextReader::read(*pixels, read);
  if (options.mrzBand) lines = MrzBand::reread(*pixels, std::move(lines), read);
  for (auto& line : lines) {
    if (options.mrzGlyphMatcher) {
      if (auto matched = MrzGlyphMatcher::refine(*pixels, line)) line = std::move(*matched);
    }
    out.push_back({m.box(cv::Rect2f(line.box)), line.confidence, line.text});
  }
  return out;
}

}  // namespace Quellora::platform::vision
