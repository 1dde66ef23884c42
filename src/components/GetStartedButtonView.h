#pragma once

#include <string>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora {

// A wide start button with no fill of its own: white title2 text; each tap
// inverts the flag its owner shares.
struct GetStartedButtonView {
  platform::ui::Binding<bool> action;
  std::string buttonLabel;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
