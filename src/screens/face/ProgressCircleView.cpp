/*
 * Draws the ring of eight arcs from the bound segment states, styling each arc by its state and
 * animating only when that arc's state changes.
 */
#include "screens/face/ProgressCircleView.h"

#include <limits>
#include <string>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

namespace {
struct ArcStyle {
  const char* color;
  double width;
  double scale;
};

ArcStyle styleOf(SegmentState state) {
  switch (state) {
    case SegmentState::justVisited: return {"systemOrange", 12.5, 0.8};
    case SegmentState::completed: return {"systemGreen", 16, 1.0};
    case SegmentState::notVisited: break;
  }
  // notVisited breaks out to the red style here, as does any value outside the three cases.
  return {"systemRed", 12.5, 0.9};
}

// The system colour as plain components: named colours do not animate.
Color animatable(const char* systemName) {
  // When the system colour gives no components, ColorComponents{} is used instead.
  const auto c = Color::system(systemName).components().value_or(ColorComponents{});
  return Color::rgb(c.r, c.g, c.b, c.a);
}
}  // namespace

View ProgressCircleView::body(Ctx&) const {
  const std::vector<SegmentState> states = segmentStatus.get();
  std::vector<std::pair<std::string, View>> arcs;
  for (int i = 0; i < 8; ++i) {
    const SegmentState state = static_cast<size_t>(i) < states.size() ? states[i] : SegmentState::notVisited;
    const ArcStyle style = styleOf(state);
    // Example: arc 3 trims from 0.375 to 0.4875, leaving a gap of 0.0125 of a turn (4.5°) before
    // arc 4 starts at 0.5.
    arcs.emplace_back(std::to_string(i), Circle()
                                             .trim(i / 8.0, (i + 0.9) / 8.0)
                                             .stroke(animatable(style.color), {.lineWidth = style.width})
                                             .rotationEffect(rotationDegrees)
                                             .scaleEffect(style.scale)
                                             .animation(Animation::easeInOut(0.3), state)
                                             .testId("segment" + std::to_string(i)));
  }
  // The flexible frame caps the ring's height at 600 pt, inside a fixed frame of 90% of the
  // screen's width and height.
  const auto screen = platform::Services::current().device()->screenSize;
  return ZStack({ForEach(std::move(arcs))})
      .aspectRatio()
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(), .maxHeight = 600})
      .frame({.width = screen.width * 0.9, .height = screen.height * 0.9})
      .testId("ProgressCircleView");
}

}  // namespace Quellora
