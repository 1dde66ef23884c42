#pragma once

#include <vector>

#include "platform/ui/View.h"
#include "screens/face/ProcessingStage.h"

namespace Quellora {

// The ring of the eight head-turn segments: arc i covers i/8 ... (i + 0.9)/8 of
// a circle turned by 247.5°, so segment 0 straddles the top and the rest follow
// clockwise. Not visited: red, 12.5 pt, scale 0.9; just visited: orange, 12.5 pt,
// 0.8; completed: green, 16 pt, 1.0; each change eases in and out over 0.3 s.
// Reads elements 0 to 7 of the binding (missing ones count as not visited).
struct ProgressCircleView {
  static constexpr double rotationDegrees = 247.5;

  platform::ui::Binding<std::vector<SegmentState>> segmentStatus;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
