#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The diagnostics card shown while the host's "isDeveloperMode" is on: device,
// client ids, member id and push token of the legacy keychain service (both
// masked), and the stored "appEnvironment". Prints the two service addresses.
struct DeveloperModeView {
  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // "…" and the last four characters; shorter values show "…" alone, empty stays empty.
  static std::string masked(const std::string& secret);
};

}  // namespace Quellora
