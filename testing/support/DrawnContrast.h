#pragma once

#include <algorithm>
#include <cmath>

#include "platform/ui/ScreenHost.h"

namespace Quellora::testing {

// The contrast ratio of two opaque sRGB colours: (L1 + 0.05) / (L2 + 0.05), the
// lighter one's relative luminance over the darker one's.
inline double contrastRatio(const platform::ui::ColorComponents& a, const platform::ui::ColorComponents& b) {
  const auto luminance = [](const platform::ui::ColorComponents& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour drawn inside `frame` (sampled every half point) that contrasts most with `behind`.
inline platform::ui::ColorComponents mostContrasting(const platform::ui::ScreenHost& host,
                                                     const platform::ui::Rect& frame,
                                                     const platform::ui::ColorComponents& behind) {
  platform::ui::ColorComponents most = behind;
  for (double y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 0.5) {
    for (double x = frame.origin.x; x < frame.origin.x + frame.size.width; x += 0.5) {
      const platform::ui::ColorComponents c = host.pixel(x, y);
      if (contrastRatio(c, behind) > contrastRatio(most, behind)) most = c;
    }
  }
  return most;
}

}  // namespace Quellora::testing
