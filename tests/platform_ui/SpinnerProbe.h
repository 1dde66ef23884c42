#pragma once

#include <cmath>
#include <numbers>

#include "platform/ui/ScreenHost.h"

namespace Quellora::test {

// What a drawn spinner shows, probed halfway along each of its eight spokes against
// its empty hub (which shows what lies behind it).
struct SpinnerProbe {
  int spokesDrawn = 0;            // spokes that differ from the hub
  double headDistance = INFINITY;  // of the strongest spoke from the tint (sum of channel differences)
};

inline double colourDistance(const platform::ui::ColorComponents& a, const platform::ui::ColorComponents& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

inline SpinnerProbe probeSpinner(const platform::ui::ScreenHost& host, const platform::ui::NodeRef& spinner,
                                 const platform::ui::ColorComponents& tint) {
  const platform::ui::Rect drawn = spinner.drawnBounds();
  const double cx = drawn.origin.x + drawn.size.width / 2, cy = drawn.origin.y + drawn.size.height / 2;
  const double reach = 0.34 * std::min(drawn.size.width, drawn.size.height);
  const platform::ui::ColorComponents hub = host.pixel(cx, cy);
  SpinnerProbe probe;
  double strongest = 0;
  for (int spoke = 0; spoke < 8; ++spoke) {
    const double angle = 2 * std::numbers::pi * spoke / 8;
    const platform::ui::ColorComponents c = host.pixel(cx + reach * std::cos(angle), cy + reach * std::sin(angle));
    const double fromHub = colourDistance(c, hub);
    if (fromHub > 0.1) ++probe.spokesDrawn;
    if (fromHub > strongest) {
      strongest = fromHub;
      probe.headDistance = colourDistance(c, tint);
    }
  }
  return probe;
}

}  // namespace Quellora::test
