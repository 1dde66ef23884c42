#pragma once

#include <string>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora {

// A short message in white on a dark rounded box while the bound flag is true;
// nothing (and no space) while it is false. It never clears the flag itself.
struct AutoCustomAlertView {
  std::string message;
  platform::ui::Binding<bool> isPresented;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
