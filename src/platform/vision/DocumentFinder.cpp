/*
 * Finds the outline of a flat rectangular document in a BGRA picture and reports its four corners
 * in full-picture pixels. The search runs on a copy shrunk to at most 640 px wide: Canny edges
 * from every colour channel are joined, outer contours are simplified to convex quadrilaterals,
 * and the largest one that is big enough wins. Its corners are then ordered, scaled back up, and
 * each side is re-fitted to the strongest luma step on the full picture. Confidence is the share
 * of the quad's perimeter lying on edges times how much of the quad its contour fills.
 */
#include "platform/vision/DocumentFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/Shrink.h"

namespace Quellora::platform::vision {

namespace {

// Analysis happens on at most this many columns; narrower pictures are used as they are.
constexpr double kAnalysisWidth = 640;
// A quad must cover at least this share of the analysed picture's area.
constexpr double kMinShare = 0.05;
// Points checked along the perimeter, 50 per side.
constexpr int kPerimeterSamples = 200;

// Canny runs on each channel separately, so a page that differs from its background only in hue
// still yields edges.
cv::Mat edgesOfEachChannel(const cv::Mat& bgr) {
  cv::Mat blurred, edges;
  cv::GaussianBlur(bgr, blurred, cv::Size(5, 5), 0);
  std::vector<cv::Mat> channels;
  cv::split(blurred, channels);
  for (const auto& channel : channels) {
    cv::Mat e;
    cv::Canny(channel, e, 30, 90);
    edges = edges.empty() ? e : (edges | e);
  }
  // Dilation closes small gaps in the outline, so the document's border comes out as one external
  // contour.
  cv::dilate(edges, edges, cv::Mat());
  return edges;
}

// Clockwise (in picture coordinates, y down) from the corner nearest the top left.
std::array<cv::Point2f, 4> ordered(std::vector<cv::Point2f> quad) {
  // Sorting by angle around the centre gives clockwise order in y-down coordinates; e.g. for the
  // square (0,0),(10,0),(10,10),(0,10) the angles are -3π/4, -π/4, π/4, 3π/4, and (0,0) has the
  // smallest x+y, so it comes first.
  cv::Point2f centre(0, 0);
  for (const auto& p : quad) centre += p * 0.25f;
  std::sort(quad.begin(), quad.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  const auto first = std::min_element(quad.begin(), quad.end(),
                                      [](const cv::Point2f& a, const cv::Point2f& b) { return a.x + a.y < b.x + b.y; });
  std::rotate(quad.begin(), first, quad.end());
  return {quad[0], quad[1], quad[2], quad[3]};
}

// Walks the perimeter with t from 0 to 4: the integer part picks the side, the fraction the
// position on it; e.g. i=75 gives t=1.5, the midpoint between corners 1 and 2. Samples that fall
// outside the edge map count as misses.
double edgeShare(const cv::Mat& edges, const std::array<cv::Point2f, 4>& quad) {
  int hits = 0;
  for (int i = 0; i < kPerimeterSamples; ++i) {
    const double t = 4.0 * i / kPerimeterSamples;
    const int side = int(t);
    const auto f = float(t - side);
    const cv::Point2f p = quad[side] * (1 - f) + quad[(side + 1) % 4] * f;
    const cv::Point at(int(std::lround(p.x)), int(std::lround(p.y)));
    if (at.inside(cv::Rect(0, 0, edges.cols, edges.rows)) && edges.at<uint8_t>(at)) ++hits;
  }
  return double(hits) / kPerimeterSamples;
}

// Rec. 601 luma of a BGRA pixel, bilinear between pixels: the few points the
// refinement looks at are read straight from the picture, never a grey copy.
float sample(const cv::Mat& bgra, cv::Point2f p) {
  // Reads the pixel one to the right and one below, so p must lie at least one pixel inside the
  // right and bottom borders.
  const int x = int(p.x), y = int(p.y);
  const float fx = p.x - float(x), fy = p.y - float(y);
  const auto at = [&](int dx, int dy) {
    const auto& v = bgra.at<cv::Vec4b>(y + dy, x + dx);
    return 0.114f * v[0] + 0.587f * v[1] + 0.299f * v[2];
  };
  return (at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) + (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy;
}

// A side's line on the full picture: along the side, the strongest grey-level
// step across it within `reach` pixels, fitted. Only these few points are
// looked at, never the whole picture.
cv::Vec4f refinedSide(const cv::Mat& bgra, cv::Point2f a, cv::Point2f b, float reach) {
  const cv::Point2f along = b - a;
  const float length = float(std::hypot(along.x, along.y));
  const cv::Point2f normal(-along.y / length, along.x / length);
  std::vector<cv::Point2f> points;
  const cv::Rect2f inside(2, 2, float(bgra.cols - 4), float(bgra.rows - 4));
  // Probes at 39 points, i/40 of the way along the side, leaving out both ends, where the
  // neighbouring sides meet.
  for (int i = 1; i < 40; ++i) {
    const cv::Point2f base = a + along * (float(i) / 40);
    float best = 0;
    cv::Point2f bestPoint;
    // Half-pixel steps across ±reach; for example, reach 6 gives 25 offsets.
    for (float d = -reach; d <= reach; d += 0.5f) {
      const cv::Point2f p = base + normal * d;
      // Offsets whose probes would leave the 2 px inset are skipped.
      if (!inside.contains(p - normal * 1.5f) || !inside.contains(p + normal * 1.5f)) continue;
      const float step = std::abs(sample(bgra, p + normal) - sample(bgra, p - normal));
      if (step > best) {
        best = step;
        bestPoint = p;
      }
    }
    // A probe where every offset was skipped or the grey level is flat adds no point.
    if (best > 0) points.push_back(bestPoint);
  }
  // The line is (direction x, direction y, point x, point y); it stays the rough side unless at
  // least 8 points allow a Huber fit, which weighs outliers less.
  cv::Vec4f line(along.x / length, along.y / length, a.x, a.y);
  if (points.size() >= 8) cv::fitLine(points, line, cv::DIST_HUBER, 0, 0.01, 0.01);
  return line;
}

std::optional<cv::Point2f> crossing(const cv::Vec4f& l1, const cv::Vec4f& l2) {
  // The cross product of the two directions; near zero means the lines are parallel and have no
  // crossing point.
  const float det = l1[0] * l2[1] - l1[1] * l2[0];
  if (std::abs(det) < 1e-6f) return std::nullopt;
  const float t = ((l2[2] - l1[2]) * l2[1] - (l2[3] - l1[3]) * l2[0]) / det;
  return cv::Point2f(l1[2] + l1[0] * t, l1[3] + l1[1] * t);
}

std::array<cv::Point2f, 4> refined(const cv::Mat& bgra, const std::array<cv::Point2f, 4>& rough, float reach) {
  std::array<cv::Vec4f, 4> sides;
  for (int i = 0; i < 4; ++i) sides[i] = refinedSide(bgra, rough[i], rough[(i + 1) % 4], reach);
  std::array<cv::Point2f, 4> out = rough;
  for (int i = 0; i < 4; ++i) {
    // Corner i is where side i-1, which ends at it, meets side i, which starts from it; a crossing
    // more than 2·reach from the rough corner is rejected and the rough corner kept.
    const auto p = crossing(sides[(i + 3) % 4], sides[i]);
    if (p && std::hypot(p->x - rough[i].x, p->y - rough[i].y) <= 2 * reach) out[i] = *p;
  }
  return out;
}

}  // namespace

std::optional<FoundDocument> DocumentFinder::find(const cv::Mat& bgra) {
  if (bgra.cols < 8 || bgra.rows < 8) return std::nullopt;
  // For example, a 1920-wide picture gives scale 1/3.
  const double scale = std::min(1.0, kAnalysisWidth / bgra.cols);
  cv::Mat bgr;
  cv::cvtColor(shrink(bgra, scale), bgr, cv::COLOR_BGRA2BGR);
  const cv::Mat edges = edgesOfEachChannel(bgr);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);

  const double minArea = kMinShare * bgr.cols * bgr.rows;
  double bestArea = 0, bestFill = 0;
  std::vector<cv::Point> best;
  for (const auto& contour : contours) {
    std::vector<cv::Point> hull, quad;
    cv::convexHull(contour, hull);
    // Tolerance of 2 % of the hull's perimeter, so slightly bent or noisy sides still reduce to
    // four vertices.
    cv::approxPolyDP(hull, quad, 0.02 * cv::arcLength(hull, true), true);
    const double area = cv::contourArea(quad);
    // Only a strictly larger area replaces the best, so among equal areas the first contour found
    // stays.
    if (quad.size() != 4 || !cv::isContourConvex(quad) || area < minArea || area <= bestArea) continue;
    bestArea = area;
    // The contour's own area relative to its quad, capped at 1, falls when the quad bridges over
    // gaps in the outline.
    bestFill = std::min(1.0, cv::contourArea(contour) / area);
    best = quad;
  }
  if (best.empty()) return std::nullopt;

  const auto roughSmall = ordered(std::vector<cv::Point2f>(best.begin(), best.end()));
  // Measured on the small edge map, before the corners are scaled back up.
  const double share = edgeShare(edges, roughSmall);
  std::array<cv::Point2f, 4> rough;
  const cv::Point2f back(float(bgra.cols) / float(bgr.cols), float(bgra.rows) / float(bgr.rows));
  for (int i = 0; i < 4; ++i) rough[i] = {roughSmall[i].x * back.x, roughSmall[i].y * back.y};
  // Reach is 3 analysis pixels in full-picture pixels, e.g. 9 px at scale 1/3.
  return FoundDocument{refined(bgra, rough, float(3 / scale)), share * bestFill};
}

}  // namespace Quellora::platform::vision
