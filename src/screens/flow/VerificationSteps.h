#pragma once

#include <functional>

#include "platform/ui/View.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

// The flow's first screen: the steps that follow (face scan, document capture,
// the Okta ID while one is still to be given, the closing step), a back control
// and a continue button. Each button only calls its callback.
struct VerificationSteps {
  // Kept with the screen; the Okta check uses the facade's environment.
  QuelloraVerificationView::QuelloraEnvironment environment;
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // True when the facade asks for Okta ids and none is stored for its environment.
  // A keychain that cannot be read leaves the row out: no step is offered on a
  // store the kit cannot use.
  static bool shouldShowOktaIDStep();
};

}  // namespace Quellora
