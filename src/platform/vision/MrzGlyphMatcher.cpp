#include "platform/vision/MrzGlyphMatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace Quellora::platform::vision {

namespace {

constexpr int kLineLengths[] = {30, 36, 44};
constexpr int kTemplateSide = 24;
constexpr double kFillerScore = 0.6;

// The ink of one line: binary (ink 255) over the line's box widened up and down.
struct Strip {
  cv::Mat ink;
  cv::Rect area;  // in the picture
};

Strip stripOf(const cv::Mat& bgra, const cv::Rect& box) {
  const int margin = box.height / 4;
  const cv::Rect area = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin) &
                        cv::Rect(0, 0, bgra.cols, bgra.rows);
  cv::Mat grey, ink;
  if (area.empty()) return {ink, area};
  cv::cvtColor(bgra(area), grey, cv::COLOR_BGRA2GRAY);
  cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  return {ink, area};
}

struct Blob {
  cv::Rect box;
  double centre() const { return box.x + box.width / 2.0; }
};

// Glyph-sized connected pieces of ink, left to right.
std::vector<Blob> blobsOf(const cv::Mat& ink, int lineHeight) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<Blob> blobs;
  for (int i = 1; i < count; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.height >= lineHeight / 4 && box.height <= 2 * lineHeight) blobs.push_back({box});
  }
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.centre() < b.centre(); });
  return blobs;
}

// Cell k's centre lies at origin + k * pitch.
struct Grid {
  int cells = 0;
  double origin = 0, pitch = 0;
  double centre(int k) const { return origin + k * pitch; }
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A fixed-pitch grid that every blob sits on and that has a blob in every cell.
std::optional<Grid> gridOf(const std::vector<Blob>& blobs) {
  if (blobs.size() < 20) return std::nullopt;
  std::vector<double> steps;
  for (size_t i = 1; i < blobs.size(); ++i) steps.push_back(blobs[i].centre() - blobs[i - 1].centre());
  double pitch = median(steps);
  if (pitch <= 2) return std::nullopt;
  // Cell numbers from neighbour to neighbour (no drift over the line), then
  // the least-squares origin and pitch.
  std::vector<double> cellOf(blobs.size(), 0);
  for (size_t i = 1; i < blobs.size(); ++i) cellOf[i] = cellOf[i - 1] + std::max(1.0, std::round(steps[i - 1] / pitch));
  double sk = 0, sx = 0, skk = 0, skx = 0;
  for (size_t i = 0; i < blobs.size(); ++i) {
    sk += cellOf[i];
    sx += blobs[i].centre();
    skk += cellOf[i] * cellOf[i];
    skx += cellOf[i] * blobs[i].centre();
  }
  const double n = double(blobs.size());
  const double det = n * skk - sk * sk;
  if (det <= 0) return std::nullopt;
  pitch = (n * skx - sk * sx) / det;
  const double origin = (sx - pitch * sk) / n;
  const int cells = int(std::lround((blobs.back().centre() - origin) / pitch)) + 1;
  if (std::find(std::begin(kLineLengths), std::end(kLineLengths), cells) == std::end(kLineLengths)) {
    return std::nullopt;
  }
  std::vector<bool> filled(size_t(cells), false);
  for (const auto& b : blobs) {
    const double k = (b.centre() - origin) / pitch;
    if (std::abs(k - std::round(k)) > 0.3 || b.box.width > 1.3 * pitch) return std::nullopt;
    const long cell = std::lround(k);
    if (cell >= 0 && cell < cells) filled[size_t(cell)] = true;
  }
  if (std::find(filled.begin(), filled.end(), false) != filled.end()) return std::nullopt;
  return Grid{cells, origin, pitch};
}

// The filler chevron: apex left at mid height, arms to the right corners.
const cv::Mat& chevron() {
  static const cv::Mat glyph = [] {
    cv::Mat m(kTemplateSide, kTemplateSide, CV_8U, cv::Scalar(0));
    const int s = kTemplateSide - 3, mid = kTemplateSide / 2;
    cv::line(m, {s, 2}, {2, mid}, cv::Scalar(255), 3, cv::LINE_AA);
    cv::line(m, {2, mid}, {s, kTemplateSide - 3}, cv::Scalar(255), 3, cv::LINE_AA);
    return m;
  }();
  return glyph;
}

// Correlation of the cell's ink, fitted to the template's box, with the chevron.
double chevronScore(const cv::Mat& cellInk, const cv::Rect& inkBox) {
  cv::Mat fitted, score;
  cv::resize(cellInk(inkBox), fitted, chevron().size(), 0, 0, cv::INTER_AREA);
  cv::matchTemplate(fitted, chevron(), score, cv::TM_CCOEFF_NORMED);
  return double(score.at<float>(0, 0));
}

struct Cell {
  cv::Rect ink;  // the box around the cell's blobs in the strip
};

std::vector<Cell> cellsOf(const std::vector<Blob>& blobs, const Grid& grid) {
  std::vector<Cell> cells(size_t(grid.cells));
  for (const auto& b : blobs) {
    const long k = std::lround((b.centre() - grid.origin) / grid.pitch);
    if (k < 0 || k >= grid.cells) continue;
    cv::Rect& ink = cells[size_t(k)].ink;
    ink = ink.empty() ? b.box : (ink | b.box);
  }
  return cells;
}

// The line's capitals: the third-tallest glyph's top and bottom (every MRZ
// line has three letters or digits; a line may be mostly fillers).
std::pair<double, double> capitalsOf(const std::vector<Cell>& cells) {
  std::vector<cv::Rect> byHeight;
  for (const auto& c : cells) byHeight.push_back(c.ink);
  std::sort(byHeight.begin(), byHeight.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.height > b.height; });
  const cv::Rect& typical = byHeight[2];
  return {double(typical.y), double(typical.y + typical.height)};
}

// How surely the cell holds the filler (0 when it is no filler).
double fillerScore(const cv::Mat& ink, const Cell& cell, std::pair<double, double> capitals) {
  const double height = capitals.second - capitals.first;
  if (cell.ink.empty() || height <= 0) return 0;
  const double share = cell.ink.height / height;
  const double middle = cell.ink.y + cell.ink.height / 2.0 - (capitals.first + capitals.second) / 2;
  if (share < 0.3 || share > 0.95 || std::abs(middle) > 0.15 * height) return 0;
  const double score = chevronScore(ink, cell.ink);
  return score >= kFillerScore ? score : 0;
}

// Tesseract's character whose centre lies in cell k.
const ReadSymbol* symbolIn(const std::vector<ReadSymbol>& symbols, const Grid& grid, int k, int offset) {
  const ReadSymbol* best = nullptr;
  double nearest = grid.pitch / 2;
  for (const auto& s : symbols) {
    const double distance = std::abs(s.box.x + s.box.width / 2.0 - offset - grid.centre(k));
    if (distance < nearest) {
      nearest = distance;
      best = &s;
    }
  }
  return best;
}

}  // namespace

std::optional<ReadLine> MrzGlyphMatcher::refine(const cv::Mat& bgra, const ReadLine& line) {
  if (line.box.height < 6 || line.symbols.empty()) return std::nullopt;
  const Strip strip = stripOf(bgra, line.box);
  if (strip.ink.empty()) return std::nullopt;
  const auto blobs = blobsOf(strip.ink, line.box.height);
  const auto grid = gridOf(blobs);
  if (!grid) return std::nullopt;
  const auto cells = cellsOf(blobs, *grid);
  const auto capitals = capitalsOf(cells);
  ReadLine out{"", 0, line.box, {}};
  double confidence = 0;
  for (int k = 0; k < grid->cells; ++k) {
    const double filler = fillerScore(strip.ink, cells[size_t(k)], capitals);
    if (filler > 0) {
      out.text += '<';
      confidence += filler;
      continue;
    }
    const ReadSymbol* symbol = symbolIn(line.symbols, *grid, k, strip.area.x);
    if (!symbol || symbol->text.size() != 1) return std::nullopt;
    out.text += symbol->text;
    confidence += symbol->confidence;
  }
  out.confidence = std::clamp(confidence / grid->cells, 0.0, 1.0);
  return out;
}

}  // namespace Quellora::platform::vision
