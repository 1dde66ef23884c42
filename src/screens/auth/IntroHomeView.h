#pragma once

#include "platform/ui/View.h"

namespace Quellora {

// The demo home screen: the verify entry presents QuelloraVerificationView, the
// authenticate entry (once a verification has left a full name and a member id)
// presents QuelloraAuthenticationView; each swaps the whole screen and hands it
// back through its callbacks. A verification's outcome shows in an alert.
struct IntroHomeView {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
