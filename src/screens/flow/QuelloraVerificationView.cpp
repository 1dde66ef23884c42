/*
 * Builds the verification screen around one VerificationFlow kept in view state. The factory makes
 * the flow shared-owned before subscribing it to responses, and each evaluation rebinds the
 * current callbacks.
 */
#include "quellora/QuelloraVerificationView.h"

#include <memory>

#include "platform/ui/Ctx.h"
#include "platform/ui/View.h"
#include "screens/flow/VerificationFlow.h"
#include "screens/flow/VerificationFlowScreen.h"

namespace Quellora {
using namespace platform::ui;

View QuelloraVerificationView::body(Ctx& ctx) const {
  auto flow = ctx.stateObject<VerificationFlow>("flow", [] {
    auto made = std::make_shared<VerificationFlow>();
    made->observeResponse();
    return made;
  });
  flow->bind(onCompletion, onCancel);
  return View(VerificationFlowScreen{flow, configuration.environment});
}

}  // namespace Quellora
