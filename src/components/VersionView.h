#pragma once

#include "platform/ui/View.h"

namespace Quellora {

// One white line: the host's "versionLabel" word, ": ", version and build, then
// " D" in demo mode and " |  Developer Mode" in developer mode.
struct VersionView {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
