#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// The top bar of the face screens: the back control (the kit's "back_button_icon"
// and "back_button" text in the scheme's secondary colour), then `trailing`,
// padded horizontalPadding at the sides, max(top inset + 16, 60) above and
// bottomPadding below. The tap runs `onBack` when there is one.
struct FaceScreenTopBar {
  std::function<void()> onBack;
  double topInset = 0;
  // After the back control; a spacer when empty.
  std::vector<platform::ui::View> trailing{};
  double horizontalPadding = 20;
  double bottomPadding = 12;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
