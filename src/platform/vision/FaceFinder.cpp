/*
 * Finds frontal faces with a Haar cascade on an equalised grey copy shrunk to 640 px on its long
 * side, keeps the stronger of boxes whose centres lie in one another, and scales the boxes back to
 * picture pixels.
 */
#include "platform/vision/FaceFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/vision/Shrink.h"
#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

namespace {

constexpr double kAnalysisSide = 640;

std::string cascadePath() {
  // The environment variable, when set, replaces the default cascade folder.
  const char* folder = std::getenv("QUELLORA_HAAR_DIR");
  return std::string(folder ? folder : "/usr/share/opencv4/haarcascades") + "/haarcascade_frontalface_default.xml";
}

// One classifier per thread: detectMultiScale keeps per-call state in it.
cv::CascadeClassifier& classifier() {
  thread_local cv::CascadeClassifier cascade;
  // Each thread loads its cascade once; a failed load leaves it empty, so every later call on that
  // thread tries again and throws.
  if (cascade.empty() && !cascade.load(cascadePath())) {
    throw VisionRequestError("face cascade not found: " + cascadePath());
  }
  return cascade;
}

bool centreInside(const cv::Rect& inner, const cv::Rect& outer) {
  return outer.contains(cv::Point(inner.x + inner.width / 2, inner.y + inner.height / 2));
}

}  // namespace

std::vector<FoundFace> FaceFinder::find(const cv::Mat& bgra) {
  const double scale = std::min(1.0, kAnalysisSide / std::max(bgra.cols, bgra.rows));
  cv::Mat grey;
  cv::cvtColor(shrink(bgra, scale), grey, cv::COLOR_BGRA2GRAY);
  cv::equalizeHist(grey, grey);
  std::vector<cv::Rect> boxes;
  std::vector<int> neighbours;
  // Scale step 1.05, at least 2 neighbours, faces no smaller than 44 px in the shrunk copy.
  classifier().detectMultiScale(grey, boxes, neighbours, 1.05, 2, 0, cv::Size(44, 44));

  std::vector<size_t> order(boxes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Most neighbours first, so the strongest of overlapping boxes is the one kept.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return neighbours[a] > neighbours[b]; });
  std::vector<size_t> kept;
  for (size_t i : order) {
    const bool merged = std::any_of(kept.begin(), kept.end(), [&](size_t k) {
      return centreInside(boxes[i], boxes[k]) || centreInside(boxes[k], boxes[i]);
    });
    if (!merged) kept.push_back(i);
  }
  std::vector<FoundFace> faces;
  for (size_t i : kept) {
    const cv::Rect& b = boxes[i];
    // Dividing by scale returns to picture pixels; confidence is 1 - exp(-n/6), e.g. 6 neighbours
    // gives about 0.63.
    faces.push_back({cv::Rect2f(float(b.x / scale), float(b.y / scale), float(b.width / scale),
                                float(b.height / scale)),
                     1 - std::exp(-neighbours[i] / 6.0)});
  }
  return faces;
}

}  // namespace Quellora::platform::vision
