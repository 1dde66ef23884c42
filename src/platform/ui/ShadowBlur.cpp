#include "platform/ui/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quellora::platform::ui {

namespace {
// One box pass of half-width r along a line of n samples `step` apart.
void boxLine(uint8_t* line, int n, size_t step, int r, std::vector<uint8_t>& scratch) {
  scratch.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) scratch[static_cast<size_t>(i)] = line[static_cast<size_t>(i) * step];
  const int width = 2 * r + 1;
  int sum = 0;
  for (int i = 0; i <= r && i < n; ++i) sum += scratch[static_cast<size_t>(i)];
  for (int i = 0; i < n; ++i) {
    line[static_cast<size_t>(i) * step] = static_cast<uint8_t>((sum + width / 2) / width);
    const int enter = i + r + 1, leave = i - r;
    if (enter < n) sum += scratch[static_cast<size_t>(enter)];
    if (leave >= 0) sum -= scratch[static_cast<size_t>(leave)];
  }
}
}  // namespace

void blurAlpha(uint8_t* alpha, int width, int height, size_t stride, double sigma) {
  if (!(sigma > 0) || width <= 0 || height <= 0) return;
  // Three boxes of width w give variance 3 (w² − 1) / 12 = σ².
  const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  std::vector<uint8_t> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) boxLine(alpha + static_cast<size_t>(y) * stride, width, 1, r, scratch);
    for (int x = 0; x < width; ++x) boxLine(alpha + x, height, stride, r, scratch);
  }
}

}  // namespace Quellora::platform::ui
