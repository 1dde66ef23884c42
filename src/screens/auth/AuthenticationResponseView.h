#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// Sends the user's decision on the pushed authentication request itself, once
// the device owner passes the gate, and shows the reply. "Done" waits for the
// reply (or its failure), then reports the answer lower-cased, or
// "authentication_failed" when the decision was not delivered.
struct AuthenticationResponseView {
  std::string response;
  std::function<void(const std::string&)> onGoNext;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
