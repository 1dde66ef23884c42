#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// A status text in white on a green (passed) or red rounded background.
struct StatusBadge {
  std::string status;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // "pass" in any letter case; nothing else passes.
  static bool passes(const std::string& status);
};

}  // namespace Quellora
