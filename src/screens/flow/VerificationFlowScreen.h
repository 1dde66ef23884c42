#pragma once

#include <memory>

#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

class VerificationFlow;

// The screen of the flow's current step, filling the space offered, on the
// system background. Each step's screen is made afresh by its own builder and
// carries the step's name as its identity, so a step change discards the old
// screen with its timers, camera and chip read.
struct VerificationFlowScreen {
  std::shared_ptr<VerificationFlow> flow;
  QuelloraVerificationView::QuelloraEnvironment environment;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
