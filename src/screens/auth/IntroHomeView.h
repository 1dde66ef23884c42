#pragma once

#include <functional>

#include "platform/ui/View.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/VerificationResult.h"

namespace Quellora {

// The demo home screen: the verify entry presents QuelloraVerificationView, the
// authenticate entry (once a verification has left a full name and a member id)
// presents QuelloraAuthenticationView; each swaps the whole screen and hands it
// back through its callbacks. A verification's outcome shows in an alert.
struct IntroHomeView {
  // What a host may also hear of the presented views (the demo host counts them); empty by default.
  struct Observer {
    std::function<void(const VerificationResult&)> verified;
    std::function<void(const QuelloraAuthenticationView::AuthenticationResult&)> authenticated;
    std::function<void()> cancelled;
  };
  Observer observer;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
