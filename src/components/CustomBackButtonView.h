#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The top bar of the approval and authentication screens: the back icon (and the
// "back_button" word when there is no title), the title centred in the rest of
// the row, and a thin divider along the bottom.
struct CustomBackButtonView {
  std::optional<std::string> navTitle;
  std::function<void()> action;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
