/*
 * Maps a positioning direction to its animation asset and shows that asset in a square frame.
 * gifName compares the whole string exactly and is case-sensitive, so any other spelling gives
 * EmptyView.
 */
#include "screens/face/FacePositioningView.h"

#include "components/AnimatedGIFOverlay.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

std::optional<std::string> FacePositioningView::gifName(const std::string& direction) {
  if (direction == "Phone Up") return "phone_up";
  if (direction == "Phone Down") return "phone_down";
  if (direction == "Face Up") return "face_up";
  if (direction == "Face Down") return "face_down";
  return std::nullopt;
}

View FacePositioningView::body(Ctx&) const {
  const auto name = gifName(direction);
  if (!name) return EmptyView();
  // Tying the view's identity to the asset name makes a change of direction replace the animated
  // view instead of reusing the old one.
  return View(AnimatedGIFOverlay{*name, frameSeconds}).frame({.width = side, .height = side}).id(*name).testId("faceGuide");
}

}  // namespace Quellora
