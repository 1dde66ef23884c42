/*
 * Blurs an alpha plane in place by running a horizontal and then a vertical box average three
 * times, which comes close to a Gaussian. Each box pass slides a running sum of 2r+1 samples along
 * a line and turns it into a rounded average with Divider's multiply. Samples past the plane's
 * edges add nothing while the divisor stays 2r+1, so edges fade toward clear.
 */
#include "platform/ui/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quellora::platform::ui {

namespace {
// sum / span, rounded, by a multiply: (sum * scale + half) >> 24.
struct Divider {
  // scale is 2^24 / span, rounded. For span 3 it is 5592405, so a sum of 2 gives (2·5592405 +
  // 2^23) >> 24 = 1, which is 2/3 rounded.
  explicit Divider(int span) : scale(((1u << 24) + static_cast<uint32_t>(span) / 2) / static_cast<uint32_t>(span)) {}
  uint8_t operator()(int sum) const {
    return static_cast<uint8_t>(std::min<uint64_t>(255, (static_cast<uint64_t>(sum) * scale + (1u << 23)) >> 24));
  }
  uint32_t scale;
};

// One box pass of half-width r along each row.
void boxRows(uint8_t* alpha, int width, int height, size_t stride, int r, std::vector<uint8_t>& line) {
  const Divider divide(2 * r + 1);
  line.resize(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = alpha + static_cast<size_t>(y) * stride;
    // The row is copied first because writing averages in place would change samples the sum still
    // has to add and drop.
    std::memcpy(line.data(), row, static_cast<size_t>(width));
    int sum = 0;
    // The first window is centred on x = 0, so its left half lies outside the row and counts as
    // zero.
    for (int i = 0; i <= r && i < width; ++i) sum += line[static_cast<size_t>(i)];
    for (int x = 0; x < width; ++x) {
      row[x] = divide(sum);
      // The sum is moved on only after the output is written, so it is ready for x + 1.
      if (x + r + 1 < width) sum += line[static_cast<size_t>(x + r + 1)];
      if (x - r >= 0) sum -= line[static_cast<size_t>(x - r)];
    }
  }
}

// One box pass of half-width r down each column, a row at a time (cache friendly).
void boxColumns(uint8_t* alpha, int width, int height, size_t stride, int r, std::vector<uint8_t>& copy,
                std::vector<int>& sums) {
  const Divider divide(2 * r + 1);
  const size_t w = static_cast<size_t>(width);
  copy.resize(w * static_cast<size_t>(height));
  // The whole plane is copied because row y − r is subtracted after that row has already been
  // overwritten.
  for (int y = 0; y < height; ++y) std::memcpy(&copy[static_cast<size_t>(y) * w], alpha + static_cast<size_t>(y) * stride, w);
  sums.assign(w, 0);
  for (int y = 0; y <= r && y < height; ++y) {
    const uint8_t* in = &copy[static_cast<size_t>(y) * w];
    for (size_t x = 0; x < w; ++x) sums[x] += in[x];
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* out = alpha + static_cast<size_t>(y) * stride;
    for (size_t x = 0; x < w; ++x) out[x] = divide(sums[x]);
    if (y + r + 1 < height) {
      const uint8_t* in = &copy[static_cast<size_t>(y + r + 1) * w];
      for (size_t x = 0; x < w; ++x) sums[x] += in[x];
    }
    if (y - r >= 0) {
      const uint8_t* in = &copy[static_cast<size_t>(y - r) * w];
      for (size_t x = 0; x < w; ++x) sums[x] -= in[x];
    }
  }
}
}  // namespace

void blurAlpha(uint8_t* alpha, int width, int height, size_t stride, double sigma) {
  // Written as !(sigma > 0) so that a NaN sigma also returns without blurring.
  if (!(sigma > 0) || width <= 0 || height <= 0) return;
  // Three boxes of width w give variance 3 (w² − 1) / 12 = σ².
  const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  std::vector<uint8_t> line, copy;
  std::vector<int> sums;
  for (int pass = 0; pass < 3; ++pass) {
    boxRows(alpha, width, height, stride, r, line);
    boxColumns(alpha, width, height, stride, r, copy, sums);
  }
}

}  // namespace Quellora::platform::ui
